/*
 * Copies five options between fields and check boxes, and sees to it that a click never leaves
 * both window icons switched off. The two icon boxes share one handler, which reads the whole
 * page, corrects the pair if needed and writes the page back. The two imposta methods change how a
 * box is presented, not its value.
 */
#include "shell/widgets/CConfigVariDlg.h"

#include "records/Prompter.h"

#include "ui_CConfigVariDlg.h"

#include <QCheckBox>
#include <QLabel>

CConfigVariDlg::CConfigVariDlg(Prompter& prompter, QWidget* parent)
    : SheetPage(prompter, parent), m_ui(std::make_unique<Ui::CConfigVariDlg>())
{
    m_ui->setupUi(this);
    m_chiudi = m_ui->ChiudiDopoInvio;
    m_versioni = m_ui->ControllaVersioni;
    m_conferma = m_ui->ConfermaEliminazione;
    m_taskBar = m_ui->IconaTaskBar;
    m_trayBar = m_ui->IconaTrayBar;
    m_senzaTray = m_ui->senzaTray;
    // clicked is not sent by setChecked, so the toControls call that ends the handler can't start
    // it again.
    connect(m_taskBar, &QCheckBox::clicked, this, &CConfigVariDlg::iconaCliccata);
    connect(m_trayBar, &QCheckBox::clicked, this, &CConfigVariDlg::iconaCliccata);
}

CConfigVariDlg::~CConfigVariDlg() = default;

void CConfigVariDlg::iconaCliccata()
{
    // The whole page is read first, since toControls below rewrites all five boxes and would
    // otherwise undo ticks made since the fields were last filled.
    fromControls();
    // The window must stay reachable from somewhere.
    if (!IconaTaskBar && !IconaTrayBar) {
        m_prompter.ask(tr(kNessunaIconaTesto), tr("Attenzione"), Prompter::Icon::None, Prompter::Buttons::Ok);
        // The tray icon is the one switched on, whichever box was cleared: with only the taskbar
        // box ticked, clearing it ticks the tray box.
        IconaTrayBar = true;
    }
    toControls();
}

void CConfigVariDlg::impostaControlloPossibile(bool possibile)
{
    m_versioni->setEnabled(possibile);
    m_versioni->setToolTip(possibile ? QString()
                                     : tr("Questa versione di Brevomatrix non conosce nessun server degli "
                                          "aggiornamenti: il controllo non viene mai fatto"));
}

void CConfigVariDlg::impostaTrayDisponibile(bool disponibile)
{
    // One text serves as the box's tooltip and as the line on the page; it is empty when the tray
    // is there, and the line is hidden too.
    const QString perche = disponibile ? QString()
                                       : tr("Su questo desktop non c'è un'area di notifica: l'icona nella "
                                            "TrayBar non compare. La finestra si riprende dalla TaskBar, da "
                                            "Zelvabar o avviando di nuovo Brevomatrix.");
    m_trayBar->setEnabled(disponibile);
    m_trayBar->setToolTip(perche);
    m_senzaTray->setText(perche);
    m_senzaTray->setVisible(!disponibile);
}

void CConfigVariDlg::toControls()
{
    m_chiudi->setChecked(ChiudiDopoInvio);
    m_versioni->setChecked(ControllaVersioni);
    m_conferma->setChecked(ConfermaEliminazione);
    m_taskBar->setChecked(IconaTaskBar);
    m_trayBar->setChecked(IconaTrayBar);
}

bool CConfigVariDlg::fromControls()
{
    // isChecked works on a disabled box as well, so a greyed option is read back with the tick it
    // shows.
    ChiudiDopoInvio = m_chiudi->isChecked();
    ControllaVersioni = m_versioni->isChecked();
    ConfermaEliminazione = m_conferma->isChecked();
    IconaTaskBar = m_taskBar->isChecked();
    IconaTrayBar = m_trayBar->isChecked();
    return true;
}
