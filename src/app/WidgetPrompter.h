#pragma once

#include "records/Prompter.h"

#include <functional>

class QWidget;

// The program's boxes: QMessageBox and QFileDialog with the program's captions, icons and buttons.
// Box texts are always plain text: an announcement or a gateway's reply never becomes markup.
class WidgetPrompter : public Prompter
{
public:
    // The window a box belongs to, asked anew for every box (the main window, once it exists).
    explicit WidgetPrompter(std::function<QWidget*()> proprietario = {})
        : m_proprietario(std::move(proprietario))
    {
    }

    Answer ask(const QString& text, const QString& caption, Icon icon, Buttons buttons) override;
    std::optional<QString> chooseFile(const FileRequest& request) override;

    // "Text|*.txt|All|*.*||" as Qt's name filters.
    static QStringList filtri(const QString& filter);

    // The program is asked to end from outside (a signal, the end of the session): from now on no
    // box waits for anybody, not even one open at this moment. What a box would say goes to stderr,
    // its question gets the answer of a box closed without a choice, a file dialog chooses nothing.
    void senzaFinestre() { m_senzaFinestre = true; }
    // The main window has ended: what is asked from now on is the way out (the files written).
    void inUscita() { m_inUscita = true; }
    // Whether a failure (a warning or a stop) of the way out was told on stderr rather than to
    // somebody who answered its box: the exit is not clean.
    bool fallimentiRiferiti() const { return m_fallimentiRiferiti; }

private:
    Answer riferisci(const QString& text, const QString& caption, Icon icon, Buttons buttons);

    std::function<QWidget*()> m_proprietario;
    bool m_senzaFinestre = false;
    bool m_inUscita = false;
    bool m_fallimentiRiferiti = false;
};
