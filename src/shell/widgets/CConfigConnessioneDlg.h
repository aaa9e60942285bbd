/*
 * Declares a settings page whose public fields are a working copy, separate from the widgets until
 * toControls() or fromControls() is called.
 */
#pragma once

#include "shell/widgets/SheetPage.h"

#include <memory>

class QCheckBox;
class QLineEdit;

namespace Ui {
class CConfigConnessioneDlg;
}

// "Connessione": when and how the queue is delivered.
class CConfigConnessioneDlg : public SheetPage
{
    Q_OBJECT
public:
    explicit CConfigConnessioneDlg(Prompter& prompter, QWidget* parent = nullptr);
    ~CConfigConnessioneDlg() override;

    // CConfigSheet fills these from the preferences before it calls toControls(), and reads them
    // back in inPreferenze().
    bool SpedisciSecondoOrario = false, DisconnettiAuto = false, NoFinestreErrore = false,
         ModalitaDebug = false, InviaAppenaConnesso = false;
    quint32 timeout = 600;

    void toControls() override;
    // False means the timeout was refused and no field changed; the sheet then stays on this page.
    bool fromControls() override;

    QCheckBox* disconnetti() const { return m_disconnetti; }
    QLineEdit* campoTimeout() const { return m_timeout; }

private:
    std::unique_ptr<Ui::CConfigConnessioneDlg> m_ui;
    QCheckBox* m_orario;
    QCheckBox* m_disconnetti;
    QCheckBox* m_noFinestre;
    QCheckBox* m_debug;
    QCheckBox* m_appena;
    QLineEdit* m_timeout;
};
