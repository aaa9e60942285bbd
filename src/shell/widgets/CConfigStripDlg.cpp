#include "shell/widgets/CConfigStripDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

CConfigStripDlg::CConfigStripDlg(Prompter& prompter, QWidget* parent) : PaginaConfig(prompter, parent)
{
    auto* l = new QVBoxLayout(this);
    const auto box = [this, l](const char* testo, const char* nome) { return casella(l, testo, nome); };
    m_visibile = box("Visualizza Zelvabar", "StripVisibile");
    m_nascondi = box("Nascondi automaticamente", "StripNascondiAuto");
    m_primoPiano = box("Sempre in primo piano", "StripPrimoPiano");
    l->addSpacing(8);
    l->addWidget(new QLabel(QStringLiteral("Posizione predefinita:"), this));
    m_cima = new QRadioButton(QStringLiteral("In cima allo schermo"), this);
    m_fondo = new QRadioButton(QStringLiteral("In fondo allo schermo"), this);
    // A group of their own, so that the arrow keys move and select as in every radio group;
    // "no button selected" is shown by leaving the group open for a moment (toControls).
    m_gruppo = new QButtonGroup(this);
    m_gruppo->addButton(m_cima);
    m_gruppo->addButton(m_fondo);
    l->addWidget(m_cima);
    l->addWidget(m_fondo);
    l->addStretch(1);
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

void CConfigStripDlg::attivata()
{
    radio = bordo == 1 ? 0 : bordo == 3 ? 1 : -1;
    toControls();
}

void CConfigStripDlg::toControls()
{
    m_visibile->setChecked(StripVisibile);
    m_nascondi->setChecked(StripNascondiAuto);
    m_primoPiano->setChecked(StripPrimoPiano);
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
