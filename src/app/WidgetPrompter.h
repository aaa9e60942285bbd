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

private:
    std::function<QWidget*()> m_proprietario;
};
