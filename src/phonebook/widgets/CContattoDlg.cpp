#include "phonebook/widgets/CContattoDlg.h"

#include "records/Codec.h"
#include "records/Prompter.h"
#include "ui_CContattoDlg.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// A limit never cuts a text that an older file brought in longer: the edit takes it whole and
// the check on "OK" tells the user, as it would for anything else over the limit.
void impostaLimite(QLineEdit* e, const QString& testo, int limite)
{
    e->setMaxLength(std::max(limite, int(testo.size())));
    e->setText(testo);
}

} // namespace

CContattoDlg::CContattoDlg(Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CContattoDlg>()), m_prompter(prompter)
{
    m_ui->setupUi(this);
    m_nome = m_ui->nome;
    m_descrizione = m_ui->descrizione;
    m_prefissoInt = m_ui->prefissoInt;
    m_prefissoOp = m_ui->prefissoOp;
    m_numero = m_ui->numero;
    contatto.prefissoInt = "39";
    setWindowTitle(titolo);

    // As the template has them: the prefixes narrow (a few digits), the number wider, the name and
    // the description alike and widest. A line edit's own size hint is the same for all of them,
    // and a form cannot say "so many digits of this font", so each gets its width here.
    const int cifra = m_numero->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int cornice =
        m_numero->sizeHint().width() - m_numero->fontMetrics().horizontalAdvance(QString(17, u'x'));
    const int bordo = std::max(cornice, 8);
    m_prefissoInt->setFixedWidth(cifra * 6 + bordo);
    m_prefissoOp->setFixedWidth(cifra * 6 + bordo);
    m_numero->setFixedWidth(cifra * 11 + bordo);
    m_nome->setMinimumWidth(cifra * 24 + bordo);
    m_descrizione->setMinimumWidth(cifra * 24 + bordo);
    m_nome->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_descrizione->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(m_ui->ok, &QPushButton::clicked, this, &CContattoDlg::accept);
    connect(m_ui->annulla, &QPushButton::clicked, this, &CContattoDlg::reject);

    // The pre-filled "39" is reached with the mouse only: Tab goes from the description to the
    // operator prefix (the form's tab order leaves it out).
    m_prefissoInt->setFocusPolicy(Qt::ClickFocus);

    connect(m_prefissoInt, &QLineEdit::textChanged, this,
            [this] { avanza(m_prefissoInt, m_prefissoOp, kLimitePrefissoInt); });
    connect(m_prefissoOp, &QLineEdit::textChanged, this,
            [this] { avanza(m_prefissoOp, m_numero, kLimitePrefissoOp); });
}

CContattoDlg::~CContattoDlg() = default;

void CContattoDlg::toControls()
{
    m_trasferimento = true;
    impostaLimite(m_prefissoInt, codec::fromWin1252(contatto.prefissoInt), kLimitePrefissoInt);
    impostaLimite(m_prefissoOp, codec::fromWin1252(contatto.prefissoOp), kLimitePrefissoOp);
    impostaLimite(m_nome, codec::fromWin1252(contatto.nome), kLimiteNome);
    impostaLimite(m_numero, codec::fromWin1252(contatto.numero), kLimiteNumero);
    impostaLimite(m_descrizione, codec::fromWin1252(contatto.descrizione), kLimiteDescrizione);
    m_trasferimento = false;
}

bool CContattoDlg::fromControls()
{
    struct Campo
    {
        QLineEdit* edit;
        QByteArray Cellulare::*campo;
        int limite;
    };
    // The order in which the fields are checked, so the first one over its limit gets the focus.
    const Campo campi[] = {
        {m_prefissoInt, &Cellulare::prefissoInt, kLimitePrefissoInt},
        {m_prefissoOp, &Cellulare::prefissoOp, kLimitePrefissoOp},
        {m_nome, &Cellulare::nome, kLimiteNome},
        {m_numero, &Cellulare::numero, kLimiteNumero},
        {m_descrizione, &Cellulare::descrizione, kLimiteDescrizione},
    };
    Cellulare letto = contatto;
    m_trasferimento = true;
    for (const Campo& c : campi) {
        const QByteArray bytes = codec::toWin1252(c.edit->text());
        if (bytes.size() > c.limite) {
            m_trasferimento = false;
            m_prompter.ask(tr("Non digitare più di %1 caratteri.").arg(c.limite), kAppTitle,
                           Prompter::Icon::Warning, Prompter::Buttons::Ok);
            c.edit->setFocus();
            c.edit->selectAll();
            return false;
        }
        letto.*c.campo = bytes;
    }
    m_trasferimento = false;
    contatto = letto;
    return true;
}

void CContattoDlg::avanza(QLineEdit* da, QLineEdit* a, int lunghezza)
{
    if (m_trasferimento)
        return;
    // The other fields are taken too, so that what the user typed so far is what the dialog holds.
    contatto.nome = codec::toWin1252(m_nome->text());
    contatto.descrizione = codec::toWin1252(m_descrizione->text());
    contatto.prefissoInt = codec::toWin1252(m_prefissoInt->text());
    contatto.prefissoOp = codec::toWin1252(m_prefissoOp->text());
    contatto.numero = codec::toWin1252(m_numero->text());
    if (da->text().size() != lunghezza)
        return;
    a->selectAll();
    a->setFocus();
}

int CContattoDlg::exec()
{
    toControls();
    setWindowTitle(titolo);
    m_nome->setFocus();
    return QDialog::exec();
}

void CContattoDlg::accept()
{
    if (fromControls())
        QDialog::accept();
}

bool CContattoDlg::edit(Cellulare& contact, const QString& caption)
{
    if (!caption.isEmpty())
        titolo = caption;
    // A blank contact with no caption of its own is a new one: it keeps the start values ("39").
    if (!caption.isEmpty() || contact != Cellulare{})
        contatto = contact;
    if (exec() != QDialog::Accepted)
        return false;
    contact = contatto;
    return true;
}
