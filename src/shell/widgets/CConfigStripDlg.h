/*
 * A settings page whose public fields hold the values while the widgets only show them; toControls
 * and fromControls copy between the two.
 */
#pragma once

#include "shell/widgets/SheetPage.h"

#include <memory>

class QButtonGroup;
class QCheckBox;
class QRadioButton;

namespace Ui {
class CConfigStripDlg;
}

// "Zelvabar": the desktop bar's options.
class CConfigStripDlg : public SheetPage
{
    Q_OBJECT
public:
    explicit CConfigStripDlg(Prompter& prompter, QWidget* parent = nullptr);
    // Defined in the .cpp, because unique_ptr can delete the Ui class only where its full
    // definition is known.
    ~CConfigStripDlg() override;

    bool StripVisibile = true, StripNascondiAuto = false, StripPrimoPiano = true;
    // Set by a click on either button; attivata turns it into radio.
    int bordo = -1; // 1 top, 3 bottom
    int radio = -1; // 0 top, 1 bottom, -1 none

    void toControls() override;
    bool fromControls() override;
    void attivata() override;

    QRadioButton* inCima() const { return m_cima; }
    QRadioButton* inFondo() const { return m_fondo; }

private:
    std::unique_ptr<Ui::CConfigStripDlg> m_ui;
    QCheckBox* m_visibile;
    QCheckBox* m_nascondi;
    QCheckBox* m_primoPiano;
    QRadioButton* m_cima;
    QRadioButton* m_fondo;
    QButtonGroup* m_gruppo;
};
