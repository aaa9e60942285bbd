#include "shell/widgets/CConfigMexDlg.h"

#include "records/OreSilenzio.h"
#include "records/Prompter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CConfigMexDlg::CConfigMexDlg(Prompter& prompter, QWidget* parent) : PaginaConfig(prompter, parent)
{
    auto* l = new QVBoxLayout(this);
    const auto box = [this, l](const char* testo, const char* nome) { return casella(l, testo, nome); };
    m_spezza = box("Spezza messaggio solo su spazi", "SpezzaSuSpazi");
    m_colori = box("Utilizza colori diversi per ogni messaggio", "ColoriDiversi");
    m_spazi = box("Elimina spazi all'inizio del messaggio", "EliminaSpaziIniziali");
    m_elimina = box("Elimina testo dopo aver accodato ogni messaggio", "EliminaTestoAccodato");
    m_copia = box("Invia una copia del messaggio al mittente", "InviaCopiaMittente");

    // A message due in the user's night waits for its end.
    auto* riga = new QHBoxLayout;
    m_silenzio = new QCheckBox(tr("&Ore di silenzio: non spedire dalle"), this);
    m_silenzio->setObjectName(QStringLiteral("OreSilenzioAttive"));
    const auto orario = [this](const char* nome) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(5);
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
        return e;
    };
    m_silenzioDa = orario("OreSilenzioDa");
    m_silenzioA = orario("OreSilenzioA");
    auto* alle = new QLabel(tr("alle"), this);
    alle->setBuddy(m_silenzioA);
    riga->addWidget(m_silenzio);
    riga->addWidget(m_silenzioDa);
    riga->addWidget(alle);
    riga->addWidget(m_silenzioA);
    riga->addStretch(1);
    l->addLayout(riga);
    const auto abilita = [this](bool on) {
        m_silenzioDa->setEnabled(on);
        m_silenzioA->setEnabled(on);
    };
    connect(m_silenzio, &QCheckBox::toggled, this, abilita);
    l->addStretch(1);
}

void CConfigMexDlg::toControls()
{
    m_spezza->setChecked(SpezzaSuSpazi);
    m_colori->setChecked(ColoriDiversi);
    m_spazi->setChecked(EliminaSpaziIniziali);
    m_elimina->setChecked(EliminaTestoAccodato);
    m_copia->setChecked(InviaCopiaMittente);
    m_silenzio->setChecked(OreSilenzioAttive);
    m_silenzioDa->setText(OreSilenzio::testo(OreSilenzioDa));
    m_silenzioA->setText(OreSilenzio::testo(OreSilenzioA));
    m_silenzioDa->setEnabled(OreSilenzioAttive);
    m_silenzioA->setEnabled(OreSilenzioAttive);
}

bool CConfigMexDlg::fromControls()
{
    const std::optional<int> da = OreSilenzio::minuti(m_silenzioDa->text());
    const std::optional<int> a = OreSilenzio::minuti(m_silenzioA->text());
    if (m_silenzio->isChecked() && (!da || !a)) {
        m_prompter.ask(tr("Digitare un orario nella forma HH:MM."), kAppTitle, Prompter::Icon::Warning,
                       Prompter::Buttons::Ok);
        QLineEdit* sbagliato = da ? m_silenzioA : m_silenzioDa;
        sbagliato->setFocus();
        sbagliato->selectAll();
        return false;
    }
    OreSilenzioAttive = m_silenzio->isChecked();
    if (da && a) {
        OreSilenzioDa = *da;
        OreSilenzioA = *a;
    }
    SpezzaSuSpazi = m_spezza->isChecked();
    ColoriDiversi = m_colori->isChecked();
    EliminaSpaziIniziali = m_spazi->isChecked();
    EliminaTestoAccodato = m_elimina->isChecked();
    InviaCopiaMittente = m_copia->isChecked();
    return true;
}
