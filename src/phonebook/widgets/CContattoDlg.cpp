#include "phonebook/widgets/CContattoDlg.h"

#include "records/Codec.h"
#include "records/Prompter.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* nuovoCampo(QWidget* parent, const char* nome)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(nome));
    return e;
}

// A limit never cuts a text that an older file brought in longer: the edit takes it whole and
// the check on "OK" tells the user, as it would for anything else over the limit.
void impostaLimite(QLineEdit* e, const QString& testo, int limite)
{
    e->setMaxLength(std::max(limite, int(testo.size())));
    e->setText(testo);
}

} // namespace

CContattoDlg::CContattoDlg(Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_prompter(prompter), m_nome(nuovoCampo(this, "nome")),
      m_descrizione(nuovoCampo(this, "descrizione")), m_prefissoInt(nuovoCampo(this, "prefissoInt")),
      m_prefissoOp(nuovoCampo(this, "prefissoOp")), m_numero(nuovoCampo(this, "numero"))
{
    contatto.prefissoInt = "39";
    setWindowTitle(titolo);

    auto* campi = new QFormLayout;
    campi->addRow(new QLabel(QStringLiteral("Nome"), this), m_nome);
    campi->addRow(new QLabel(QStringLiteral("Descrizione"), this), m_descrizione);
    campi->addRow(new QLabel(QStringLiteral("Prefisso internazionale"), this), m_prefissoInt);
    campi->addRow(new QLabel(QStringLiteral("Prefisso operatore"), this), m_prefissoOp);
    campi->addRow(new QLabel(QStringLiteral("Numero"), this), m_numero);
    // As the template has them: the prefixes narrow (a few digits), the number wider, the name and
    // the description alike and widest. A line edit's own size hint is the same for all of them,
    // so each gets its width here.
    const int cifra = m_numero->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int cornice =
        m_numero->sizeHint().width() - m_numero->fontMetrics().horizontalAdvance(QString(17, u'x'));
    const int bordo = std::max(cornice, 8);
    m_prefissoInt->setFixedWidth(cifra * 6 + bordo);
    m_prefissoOp->setFixedWidth(cifra * 6 + bordo);
    m_numero->setFixedWidth(cifra * 11 + bordo);
    m_nome->setMinimumWidth(cifra * 24 + bordo);
    m_descrizione->setMinimumWidth(cifra * 24 + bordo);
    campi->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    m_nome->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_descrizione->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto* annulla = new QPushButton(QStringLiteral("Cancel"), this);
    annulla->setObjectName(QStringLiteral("annulla"));
    connect(ok, &QPushButton::clicked, this, &CContattoDlg::accept);
    connect(annulla, &QPushButton::clicked, this, &CContattoDlg::reject);
    auto* bottoni = new QHBoxLayout;
    bottoni->addWidget(ok);
    bottoni->addStretch(1);
    bottoni->addWidget(annulla);

    auto* tutto = new QVBoxLayout(this);
    tutto->addLayout(campi);
    tutto->addLayout(bottoni);

    // The pre-filled "39" is reached with the mouse only: Tab goes from the description to the
    // operator prefix.
    m_prefissoInt->setFocusPolicy(Qt::ClickFocus);
    setTabOrder(m_nome, m_descrizione);
    setTabOrder(m_descrizione, m_prefissoOp);
    setTabOrder(m_prefissoOp, m_numero);
    setTabOrder(m_numero, ok);
    setTabOrder(ok, annulla);

    connect(m_prefissoInt, &QLineEdit::textChanged, this,
            [this] { avanza(m_prefissoInt, m_prefissoOp, kLimitePrefissoInt); });
    connect(m_prefissoOp, &QLineEdit::textChanged, this,
            [this] { avanza(m_prefissoOp, m_numero, kLimitePrefissoOp); });
}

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
            m_prompter.ask(QStringLiteral("Non digitare più di %1 caratteri.").arg(c.limite), kAppTitle,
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
