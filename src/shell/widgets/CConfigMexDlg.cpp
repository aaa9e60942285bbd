/*
 * Exchanges the message options and the quiet hours between the page's fields and its form. The
 * hours are minutes in the fields and text in the widgets, with QuietHours converting both ways.
 * The two time fields can be edited only while their box is ticked.
 */
#include "shell/widgets/CConfigMexDlg.h"

#include "records/Prompter.h"
#include "records/QuietHours.h"

#include "ui_CConfigMexDlg.h"

#include <QCheckBox>
#include <QLineEdit>

CConfigMexDlg::CConfigMexDlg(Prompter& prompter, QWidget* parent)
    : SheetPage(prompter, parent), m_ui(std::make_unique<Ui::CConfigMexDlg>())
{
    m_ui->setupUi(this);
    m_spezza = m_ui->SpezzaSuSpazi;
    m_colori = m_ui->ColoriDiversi;
    m_spazi = m_ui->EliminaSpaziIniziali;
    m_elimina = m_ui->EliminaTestoAccodato;
    m_copia = m_ui->InviaCopiaMittente;

    // A message due in the user's night waits for its end.
    m_silenzio = m_ui->OreSilenzioAttive;
    m_silenzioDa = m_ui->OreSilenzioDa;
    m_silenzioA = m_ui->OreSilenzioA;
    // Wide enough for HH:MM, with a little room for the frame.
    for (QLineEdit* e : {m_silenzioDa, m_silenzioA})
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
    const auto abilita = [this](bool on) {
        m_silenzioDa->setEnabled(on);
        m_silenzioA->setEnabled(on);
    };
    // toggled also follows setChecked(), but only when the state really changes; toControls()
    // therefore sets both fields' enabled state again.
    connect(m_silenzio, &QCheckBox::toggled, this, abilita);
}

CConfigMexDlg::~CConfigMexDlg() = default;

void CConfigMexDlg::toControls()
{
    m_spezza->setChecked(SpezzaSuSpazi);
    m_colori->setChecked(ColoriDiversi);
    m_spazi->setChecked(EliminaSpaziIniziali);
    m_elimina->setChecked(EliminaTestoAccodato);
    m_copia->setChecked(InviaCopiaMittente);
    m_silenzio->setChecked(OreSilenzioAttive);
    m_silenzioDa->setText(QuietHours::testo(OreSilenzioDa));
    m_silenzioA->setText(QuietHours::testo(OreSilenzioA));
    m_silenzioDa->setEnabled(OreSilenzioAttive);
    m_silenzioA->setEnabled(OreSilenzioAttive);
}

bool CConfigMexDlg::fromControls()
{
    const std::optional<int> da = QuietHours::minuti(m_silenzioDa->text());
    const std::optional<int> a = QuietHours::minuti(m_silenzioA->text());
    // The times must be readable only when quiet hours are on: with the box off, a bad one does
    // not keep the user on the page.
    if (m_silenzio->isChecked() && (!da || !a)) {
        m_prompter.ask(tr("Digitare un orario nella forma HH:MM."), kAppTitle, Prompter::Icon::Warning,
                       Prompter::Buttons::Ok);
        // With both times wrong the focus goes to the first; the second gets it only when the
        // first is good.
        QLineEdit* sbagliato = da ? m_silenzioA : m_silenzioDa;
        sbagliato->setFocus();
        sbagliato->selectAll();
        return false;
    }
    OreSilenzioAttive = m_silenzio->isChecked();
    // The pair is replaced together or not at all. With the box off and one time unreadable, both
    // earlier values stay, so a new start is never joined to an old end.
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
