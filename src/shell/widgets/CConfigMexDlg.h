#pragma once

#include "shell/widgets/PaginaConfig.h"

class QCheckBox;

// "Messaggio": how texts are cut and what happens after queuing.
class CConfigMexDlg : public PaginaConfig
{
    Q_OBJECT
public:
    explicit CConfigMexDlg(Prompter& prompter, QWidget* parent = nullptr);

    bool SpezzaSuSpazi = false, ColoriDiversi = false, EliminaSpaziIniziali = false,
         EliminaTestoAccodato = false, InviaCopiaMittente = false;

    void toControls() override;
    bool fromControls() override;

private:
    QCheckBox* m_spezza;
    QCheckBox* m_colori;
    QCheckBox* m_spazi;
    QCheckBox* m_elimina;
    QCheckBox* m_copia;
};
