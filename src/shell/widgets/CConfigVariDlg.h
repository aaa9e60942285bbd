#pragma once

#include "shell/widgets/SheetPage.h"

#include <memory>

class QCheckBox;
class QLabel;
namespace Ui {
class CConfigVariDlg;
}

// "Vari": closing after a run, the version check, confirmations and where the window is reached.
class CConfigVariDlg : public SheetPage
{
    Q_OBJECT
public:
    static constexpr const char* kNessunaIconaTesto =
        QT_TR_NOOP("Impossibile non visualizzare l'icona ne' nella TrayBar ne' nella Taskbar");
    static inline const QString kNessunaIcona = QString::fromUtf8(kNessunaIconaTesto);

    explicit CConfigVariDlg(Prompter& prompter, QWidget* parent = nullptr);
    ~CConfigVariDlg() override;

    bool ChiudiDopoInvio = false, ControllaVersioni = true, ConfermaEliminazione = true, IconaTaskBar = false,
         IconaTrayBar = true;

    void toControls() override;
    bool fromControls() override;

    // Whether this build knows an update server; without one the check can never be made, and its
    // box is greyed out (its value is kept as it is).
    void impostaControlloPossibile(bool possibile);
    // Whether a tray host shows icons on this desktop; without one the tray box is greyed out (its
    // value kept) and a line says why.
    void impostaTrayDisponibile(bool disponibile);
    QLabel* senzaTray() const { return m_senzaTray; }

    QCheckBox* versioni() const { return m_versioni; }
    QCheckBox* taskBar() const { return m_taskBar; }
    QCheckBox* trayBar() const { return m_trayBar; }

private:
    void iconaCliccata();

    std::unique_ptr<Ui::CConfigVariDlg> m_ui;
    QCheckBox* m_chiudi;
    QCheckBox* m_versioni;
    QCheckBox* m_conferma;
    QCheckBox* m_taskBar;
    QCheckBox* m_trayBar;
    QLabel* m_senzaTray;
};
