/*
 * Declares the page for the message length, shown as a slider and a field that follow each other.
 */
#pragma once

#include "shell/widgets/SheetPage.h"

#include <memory>

class QLineEdit;
class QSlider;

namespace Ui {
class CConfigProviderDlg;
}

// "Gestore": the longest message the text is cut into.
class CConfigProviderDlg : public SheetPage
{
    Q_OBJECT
public:
    // These limits bind the slider only; lunghezza and the field can hold a number outside them.
    static constexpr int kMinimo = 10;
    static constexpr int kMassimo = 160;

    explicit CConfigProviderDlg(Prompter& prompter, QWidget* parent = nullptr);
    ~CConfigProviderDlg() override;

    quint32 lunghezza = 160;

    void toControls() override;
    bool fromControls() override;

    QSlider* cursore() const { return m_cursore; }
    QLineEdit* campo() const { return m_campo; }

private:
    std::unique_ptr<Ui::CConfigProviderDlg> m_ui;
    QSlider* m_cursore;
    QLineEdit* m_campo;
};
