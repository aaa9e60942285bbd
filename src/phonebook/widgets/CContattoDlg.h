#pragma once

#include "records/Cellulare.h"
#include "records/ContactEditor.h"

#include <QDialog>
#include <QString>

#include <memory>

class Prompter;
class QLineEdit;
namespace Ui {
class CContattoDlg;
}

// The editor of one contact. Each edit is typed in one go: once a prefix is complete the caret
// moves on to the next field, and the pre-filled international prefix is left out of the Tab
// chain so that it is not retyped by accident.
class CContattoDlg : public QDialog, public ContactEditor
{
    Q_OBJECT
public:
    // Typed limits, in characters (one byte each in the file's code page).
    static constexpr int kLimitePrefissoInt = 3;
    static constexpr int kLimitePrefissoOp = 3;
    static constexpr int kLimiteNome = 30;
    static constexpr int kLimiteNumero = 7;
    static constexpr int kLimiteDescrizione = 100;

    explicit CContattoDlg(Prompter& prompter, QWidget* parent = nullptr);
    ~CContattoDlg() override;

    // The fields as the dialog shows them before it runs and as it leaves them after "OK".
    QString titolo = tr("Inserisci nuovo contatto");
    Cellulare contatto;

    // Runs modally: Accepted after "OK" with the fields taken from the edits, Rejected otherwise.
    int exec() override;
    bool edit(Cellulare& contact, const QString& caption) override;

    // Put the fields into the edits; take them back, refusing a field over its limit.
    void toControls();
    bool fromControls();

    QLineEdit* nome() const { return m_nome; }
    QLineEdit* descrizione() const { return m_descrizione; }
    QLineEdit* prefissoInt() const { return m_prefissoInt; }
    QLineEdit* prefissoOp() const { return m_prefissoOp; }
    QLineEdit* numero() const { return m_numero; }

public Q_SLOTS:
    void accept() override;

private:
    void avanza(QLineEdit* da, QLineEdit* a, int lunghezza);

    std::unique_ptr<Ui::CContattoDlg> m_ui;
    Prompter& m_prompter;
    QLineEdit* m_nome;
    QLineEdit* m_descrizione;
    QLineEdit* m_prefissoInt;
    QLineEdit* m_prefissoOp;
    QLineEdit* m_numero;
    bool m_trasferimento = false;
};
