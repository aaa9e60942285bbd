/*
 * Declares a settings page that holds its options as public fields, which CConfigSheet copies from
 * and to the preferences.
 */
#pragma once

#include "shell/widgets/SheetPage.h"

#include <memory>

class QCheckBox;
class QLineEdit;
namespace Ui {
class CConfigMexDlg;
}

// "Messaggio": how texts are cut and what happens after queuing.
class CConfigMexDlg : public SheetPage
{
    Q_OBJECT
public:
    explicit CConfigMexDlg(Prompter& prompter, QWidget* parent = nullptr);
    ~CConfigMexDlg() override;

    bool SpezzaSuSpazi = false, ColoriDiversi = false, EliminaSpaziIniziali = false,
         EliminaTestoAccodato = false, InviaCopiaMittente = false;
    // Quiet hours: minutes of the local day.
    bool OreSilenzioAttive = false;
    // By default 1320 and 420, that is 22:00 to 07:00: the start may be later than the end, since
    // the night crosses midnight. fromControls() does not compare the two.
    int OreSilenzioDa = 22 * 60, OreSilenzioA = 7 * 60;

    void toControls() override;
    bool fromControls() override;

private:
    std::unique_ptr<Ui::CConfigMexDlg> m_ui;
    QCheckBox* m_spezza;
    QCheckBox* m_colori;
    QCheckBox* m_spazi;
    QCheckBox* m_elimina;
    QCheckBox* m_copia;
    QCheckBox* m_silenzio;
    QLineEdit* m_silenzioDa;
    QLineEdit* m_silenzioA;
};
