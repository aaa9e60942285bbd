#include "shell/widgets/CConfigConnessioneDlg.h"

#include "records/Prompter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CConfigConnessioneDlg::CConfigConnessioneDlg(Prompter& prompter, QWidget* parent)
    : PaginaConfig(prompter, parent)
{
    auto* l = new QVBoxLayout(this);
    const auto box = [this, l](const char* testo, const char* nome) { return casella(l, testo, nome); };
    m_orario = box("Spedisci secondo orario", "SpedisciSecondoOrario");
    m_disconnetti = box("Disconnetti automaticamente", "DisconnettiAuto");
    auto* riga = new QHBoxLayout;
    auto* etichetta =
        new QLabel(QStringLiteral("Tempo massimo tra i messaggi senza disconnettersi (in sec)"), this);
    etichetta->setWordWrap(true);
    m_timeout = new QLineEdit(this);
    m_timeout->setObjectName(QStringLiteral("timeout"));
    m_timeout->setMaximumWidth(m_timeout->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    etichetta->setBuddy(m_timeout);
    riga->addSpacing(20);
    riga->addWidget(etichetta, 1);
    riga->addWidget(m_timeout);
    l->addLayout(riga);
    m_noFinestre = box("Non visualizzare finestre di errore", "NoFinestreErrore");
    m_debug = box("Modalità Debug (non consigliata)", "ModalitaDebug");
    m_appena = box("Invia appena connesso", "InviaAppenaConnesso");
    l->addStretch(1);

    connect(m_disconnetti, &QCheckBox::clicked, this,
            [this] { m_timeout->setEnabled(m_disconnetti->isChecked()); });
}

void CConfigConnessioneDlg::toControls()
{
    m_orario->setChecked(SpedisciSecondoOrario);
    m_disconnetti->setChecked(DisconnettiAuto);
    m_noFinestre->setChecked(NoFinestreErrore);
    m_debug->setChecked(ModalitaDebug);
    m_appena->setChecked(InviaAppenaConnesso);
    m_timeout->setText(QString::number(timeout));
    m_timeout->setEnabled(DisconnettiAuto);
}

bool CConfigConnessioneDlg::fromControls()
{
    const QString t = m_timeout->text().trimmed();
    bool ok = !t.isEmpty() && t.front().isDigit();
    const uint v = ok ? t.toUInt(&ok) : 0;
    if (!ok) {
        m_prompter.ask(QStringLiteral("Digitare un numero intero positivo."), kAppTitle,
                       Prompter::Icon::Warning, Prompter::Buttons::Ok);
        m_timeout->setFocus();
        m_timeout->selectAll();
        return false;
    }
    SpedisciSecondoOrario = m_orario->isChecked();
    DisconnettiAuto = m_disconnetti->isChecked();
    NoFinestreErrore = m_noFinestre->isChecked();
    ModalitaDebug = m_debug->isChecked();
    InviaAppenaConnesso = m_appena->isChecked();
    timeout = v;
    return true;
}
