#include "shell/widgets/CConfigVariDlg.h"

#include "records/Prompter.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

CConfigVariDlg::CConfigVariDlg(Prompter& prompter, QWidget* parent) : PaginaConfig(prompter, parent)
{
    auto* l = new QVBoxLayout(this);
    const auto box = [this, l](const char* testo, const char* nome) { return casella(l, testo, nome); };
    m_chiudi = box("Chiudi il programma al termine dell'invio dei messaggi", "ChiudiDopoInvio");
    m_versioni = box("Controlla se sono state rilasciate nuove versioni di Brevomatrix", "ControllaVersioni");
    m_conferma = box("Chiedi conferma prima di eliminare un messaggio", "ConfermaEliminazione");
    m_taskBar = box("Visualizza icona nella TaskBar", "IconaTaskBar");
    m_trayBar = box("Visualizza icona nella TrayBar", "IconaTrayBar");
    m_senzaTray = new QLabel(this);
    m_senzaTray->setObjectName(QStringLiteral("senzaTray"));
    m_senzaTray->setWordWrap(true);
    m_senzaTray->hide();
    l->addWidget(m_senzaTray);
    l->addStretch(1);
    connect(m_taskBar, &QCheckBox::clicked, this, &CConfigVariDlg::iconaCliccata);
    connect(m_trayBar, &QCheckBox::clicked, this, &CConfigVariDlg::iconaCliccata);
}

void CConfigVariDlg::iconaCliccata()
{
    fromControls();
    // The window must stay reachable from somewhere.
    if (!IconaTaskBar && !IconaTrayBar) {
        m_prompter.ask(kNessunaIcona, QStringLiteral("Attenzione"), Prompter::Icon::None,
                       Prompter::Buttons::Ok);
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
    ChiudiDopoInvio = m_chiudi->isChecked();
    ControllaVersioni = m_versioni->isChecked();
    ConfermaEliminazione = m_conferma->isChecked();
    IconaTaskBar = m_taskBar->isChecked();
    IconaTrayBar = m_trayBar->isChecked();
    return true;
}
