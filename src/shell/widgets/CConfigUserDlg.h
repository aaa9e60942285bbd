/*
 * A settings page for a name and a number kept in three parts, with the length limits used both
 * while typing and when the fields are read.
 */
#pragma once

#include "shell/widgets/SheetPage.h"

#include <memory>

class QLineEdit;

namespace Ui {
class CConfigUserDlg;
}

// "Utente": the sender's name and number.
class CConfigUserDlg : public SheetPage
{
    Q_OBJECT
public:
    static constexpr int kLimitePrefisso = 3;
    static constexpr int kLimiteNumero = 7;

    explicit CConfigUserDlg(Prompter& prompter, QWidget* parent = nullptr);
    ~CConfigUserDlg() override;

    // After a failed fromControls these can be a mix: new values up to the refused field, earlier
    // ones from there on.
    QString nome, prefissoInt, prefissoOp, numero;

    void toControls() override;
    bool fromControls() override;

    QLineEdit* campoNome() const { return m_nome; }
    QLineEdit* campoPrefissoInt() const { return m_prefissoInt; }
    QLineEdit* campoPrefissoOp() const { return m_prefissoOp; }
    QLineEdit* campoNumero() const { return m_numero; }

private:
    std::unique_ptr<Ui::CConfigUserDlg> m_ui;
    // Copies campo into valore and returns true if the text fits in limite characters; otherwise
    // it tells the user and returns false.
    bool leggi(QLineEdit* campo, int limite, QString& valore);

    QLineEdit* m_nome;
    QLineEdit* m_prefissoInt;
    QLineEdit* m_prefissoOp;
    QLineEdit* m_numero;
};
