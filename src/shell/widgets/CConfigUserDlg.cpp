#include "shell/widgets/CConfigUserDlg.h"

#include "records/Prompter.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QValidator>

namespace {

// A limit on typing only: a longer text already there is shown whole, and refused when read.
class Limite : public QValidator
{
public:
    Limite(int n, QObject* parent) : QValidator(parent), m_n(n) {}
    State validate(QString& input, int&) const override { return input.size() <= m_n ? Acceptable : Invalid; }

private:
    int m_n;
};

} // namespace

CConfigUserDlg::CConfigUserDlg(Prompter& prompter, QWidget* parent) : PaginaConfig(prompter, parent)
{
    auto* form = new QFormLayout(this);
    m_nome = new QLineEdit(this);
    m_nome->setObjectName(QStringLiteral("nome"));
    m_prefissoInt = new QLineEdit(this);
    m_prefissoInt->setObjectName(QStringLiteral("prefissoInt"));
    m_prefissoInt->setValidator(new Limite(kLimitePrefisso, m_prefissoInt));
    m_prefissoOp = new QLineEdit(this);
    m_prefissoOp->setObjectName(QStringLiteral("prefissoOp"));
    m_prefissoOp->setValidator(new Limite(kLimitePrefisso, m_prefissoOp));
    m_numero = new QLineEdit(this);
    m_numero->setObjectName(QStringLiteral("numero"));
    m_numero->setValidator(new Limite(kLimiteNumero, m_numero));
    form->addRow(QStringLiteral("Nome mittente"), m_nome);
    form->addRow(QStringLiteral("Prefisso internazionale"), m_prefissoInt);
    form->addRow(QStringLiteral("Prefisso operatore"), m_prefissoOp);
    form->addRow(QStringLiteral("Numero"), m_numero);

    // A full prefix moves on to the next field, so a fourth character is never typed into it.
    auto avanti = [](QLineEdit* da, QLineEdit* a) {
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

void CConfigUserDlg::toControls()
{
    m_nome->setText(nome);
    m_prefissoInt->setText(prefissoInt);
    m_prefissoOp->setText(prefissoOp);
    m_numero->setText(numero);
}

bool CConfigUserDlg::leggi(QLineEdit* campo, int limite, QString& valore)
{
    if (campo->text().size() > limite) {
        m_prompter.ask(QStringLiteral("Non digitare più di %1 caratteri.").arg(limite), kAppTitle,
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
    nome = m_nome->text();
    return leggi(m_prefissoInt, kLimitePrefisso, prefissoInt) &&
           leggi(m_prefissoOp, kLimitePrefisso, prefissoOp) && leggi(m_numero, kLimiteNumero, numero);
}
