/*
 * Keeps three check boxes and a pair of radio buttons in step with the page's public fields. The
 * chosen edge is held twice: bordo has the stored form, 1 or 3, and radio the index of the button.
 * attivata derives radio from bordo, and a click goes the other way; fromControls by itself
 * updates radio but not bordo.
 */
#include "shell/widgets/CConfigStripDlg.h"

#include "ui_CConfigStripDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>

CConfigStripDlg::CConfigStripDlg(Prompter& prompter, QWidget* parent)
    : SheetPage(prompter, parent), m_ui(std::make_unique<Ui::CConfigStripDlg>())
{
    m_ui->setupUi(this);
    m_visibile = m_ui->StripVisibile;
    m_nascondi = m_ui->StripNascondiAuto;
    m_primoPiano = m_ui->StripPrimoPiano;
    m_cima = m_ui->cima;
    m_fondo = m_ui->fondo;
    // A group of their own, so that the arrow keys move and select as in every radio group;
    // "no button selected" is shown by leaving the group open for a moment (toControls).
    m_gruppo = new QButtonGroup(this);
    m_gruppo->addButton(m_cima);
    m_gruppo->addButton(m_fondo);
    // fromControls recomputes radio from the buttons, so they must be set before it runs. A click
    // on the second button ends with radio 1 and bordo 3.
    auto scelto = [this](int indice) {
        radio = indice;
        m_gruppo->setExclusive(false);
        m_cima->setChecked(indice == 0);
        m_fondo->setChecked(indice == 1);
        m_gruppo->setExclusive(true);
        fromControls();
        bordo = radio != 0 ? 3 : 1;
    };
    connect(m_cima, &QRadioButton::clicked, this, [scelto] { scelto(0); });
    connect(m_fondo, &QRadioButton::clicked, this, [scelto] { scelto(1); });
}

CConfigStripDlg::~CConfigStripDlg() = default;

void CConfigStripDlg::attivata()
{
    // Any edge other than 1 or 3, such as the initial -1, gives radio -1 and leaves both buttons
    // clear.
    radio = bordo == 1 ? 0 : bordo == 3 ? 1 : -1;
    toControls();
}

void CConfigStripDlg::toControls()
{
    m_visibile->setChecked(StripVisibile);
    m_nascondi->setChecked(StripNascondiAuto);
    m_primoPiano->setChecked(StripPrimoPiano);
    // An exclusive group won't let its checked button be cleared, so with radio -1 the previous
    // choice would stay on screen.
    m_gruppo->setExclusive(false);
    m_cima->setChecked(radio == 0);
    m_fondo->setChecked(radio == 1);
    m_gruppo->setExclusive(true);
}

bool CConfigStripDlg::fromControls()
{
    StripVisibile = m_visibile->isChecked();
    StripNascondiAuto = m_nascondi->isChecked();
    StripPrimoPiano = m_primoPiano->isChecked();
    radio = m_cima->isChecked() ? 0 : m_fondo->isChecked() ? 1 : -1;
    return true;
}
