#include "shell/widgets/CConfigMexDlg.h"

#include <QCheckBox>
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
    l->addStretch(1);
}

void CConfigMexDlg::toControls()
{
    m_spezza->setChecked(SpezzaSuSpazi);
    m_colori->setChecked(ColoriDiversi);
    m_spazi->setChecked(EliminaSpaziIniziali);
    m_elimina->setChecked(EliminaTestoAccodato);
    m_copia->setChecked(InviaCopiaMittente);
}

bool CConfigMexDlg::fromControls()
{
    SpezzaSuSpazi = m_spezza->isChecked();
    ColoriDiversi = m_colori->isChecked();
    EliminaSpaziIniziali = m_spazi->isChecked();
    EliminaTestoAccodato = m_elimina->isChecked();
    InviaCopiaMittente = m_copia->isChecked();
    return true;
}
