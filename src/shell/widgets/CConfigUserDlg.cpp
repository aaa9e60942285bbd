/*
 * Moves a name and a number in three parts between fields and line edits. Length is checked twice:
 * a validator stops typing past the limit, and leggi refuses a longer text that toControls has put
 * there. A refusal reaches the caller as false from fromControls.
 */
#include "shell/widgets/CConfigUserDlg.h"

#include "ui_CConfigUserDlg.h"

#include "records/Prompter.h"

#include <QLineEdit>
#include <QValidator>

namespace {

// A limit on typing only: a longer text already there is shown whole, and refused when read.
class Limite : public QValidator
{
public:
    Limite(int n, QObject* parent) : QValidator(parent), m_n(n) {}
    // Invalid, rather than Intermediate, makes the line edit drop the keystroke. Exactly m_n
    // characters are still accepted.
    State validate(QString& input, int&) const override { return input.size() <= m_n ? Acceptable : Invalid; }

private:
    int m_n;
};

} // namespace

CConfigUserDlg::CConfigUserDlg(Prompter& prompter, QWidget* parent)
    : SheetPage(prompter, parent), m_ui(std::make_unique<Ui::CConfigUserDlg>())
{
    m_ui->setupUi(this);
    m_nome = m_ui->nome;
    m_prefissoInt = m_ui->prefissoInt;
    // setValidator takes no ownership, so each validator is made a child of the field it checks.
    m_prefissoInt->setValidator(new Limite(kLimitePrefisso, m_prefissoInt));
    m_prefissoOp = m_ui->prefissoOp;
    m_prefissoOp->setValidator(new Limite(kLimitePrefisso, m_prefissoOp));
    m_numero = m_ui->numero;
    m_numero->setValidator(new Limite(kLimiteNumero, m_numero));

    // A full prefix moves on to the next field, so a fourth character is never typed into it.
    auto avanti = [](QLineEdit* da, QLineEdit* a) {
        // textEdited is sent for the user's edits and not for setText, so toControls can fill the
        // page without moving the focus. The next field's text is selected, and typing on replaces
        // it.
        connect(da, &QLineEdit::textEdited, a, [da, a] {
            if (da->text().size() == kLimitePrefisso) {
                a->selectAll();
                a->setFocus();
            }
        });
    };
    avanti(m_prefissoInt, m_prefissoOp);
    avanti(m_prefissoOp, m_numero);
}

CConfigUserDlg::~CConfigUserDlg() = default;

void CConfigUserDlg::toControls()
{
    m_nome->setText(nome);
    m_prefissoInt->setText(prefissoInt);
    m_prefissoOp->setText(prefissoOp);
    m_numero->setText(numero);
}

bool CConfigUserDlg::leggi(QLineEdit* campo, int limite, QString& valore)
{
    // A refused text leaves valore as it was and stays in the field, selected, so that it can be
    // retyped at once.
    if (campo->text().size() > limite) {
        m_prompter.ask(tr("Non digitare più di %1 caratteri.").arg(limite), kAppTitle,
                       Prompter::Icon::Warning, Prompter::Buttons::Ok);
        campo->setFocus();
        campo->selectAll();
        return false;
    }
    valore = campo->text();
    return true;
}

bool CConfigUserDlg::fromControls()
{
    // The name has no limit. The checks stop at the first refused field, so one box at most
    // appears; values read before it are already stored.
    nome = m_nome->text();
    return leggi(m_prefissoInt, kLimitePrefisso, prefissoInt) &&
           leggi(m_prefissoOp, kLimitePrefisso, prefissoOp) && leggi(m_numero, kLimiteNumero, numero);
}
