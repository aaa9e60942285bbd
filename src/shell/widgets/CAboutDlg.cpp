#include "shell/widgets/CAboutDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef BREVO_HOME_PAGE
#define BREVO_HOME_PAGE ""
#endif
#ifndef BREVO_AUTHOR_MAIL
#define BREVO_AUTHOR_MAIL ""
#endif

QString CAboutDlg::homePage()
{
    return QStringLiteral(BREVO_HOME_PAGE);
}

QString CAboutDlg::email()
{
    return QStringLiteral(BREVO_AUTHOR_MAIL);
}

CAboutDlg::CAboutDlg(CStaticLink::Apri apri, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Brevomatrix - Info"));
    auto* l = new QVBoxLayout(this);
    auto riga = [this, l](const QString& testo) {
        auto* t = new QLabel(testo, this);
        t->setTextFormat(Qt::PlainText);
        t->setAlignment(Qt::AlignHCenter);
        t->setWordWrap(true);
        l->addWidget(t);
        return t;
    };
    QLabel* versione = riga(QStringLiteral("Brevomatrix - Versione %1").arg(QLatin1String(BREVO_VERSION)));
    QFont f = versione->font();
    f.setBold(true);
    versione->setFont(f);
    riga(QStringLiteral("di Brevomatrix Team"));
    l->addSpacing(8);
    riga(QStringLiteral("Visita il sito del programma all'indirizzo"));
    m_sito = new CStaticLink(this);
    m_sito->setObjectName(QStringLiteral("linkSito"));
    m_sito->setText(homePage());
    m_sito->setLink(homePage());
    m_sito->setAlignment(Qt::AlignHCenter);
    l->addWidget(m_sito);
    riga(QStringLiteral("Scrivimi all'indirizzo"));
    m_email = new CStaticLink(this);
    m_email->setObjectName(QStringLiteral("linkEmail"));
    m_email->setText(email());
    m_email->setLink(QStringLiteral("mailto:") + email());
    m_email->setAlignment(Qt::AlignHCenter);
    l->addWidget(m_email);
    l->addSpacing(8);
    riga(QStringLiteral("Grazie a tutti quelli che hanno provato il programma e segnalato i suoi difetti."));
    if (apri) {
        m_sito->setApri(apri);
        m_email->setApri(apri);
    }
    auto* bottoni = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* ok = bottoni->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("OK"));
    // The box opens on OK, so that Return closes it; the links are reached with Tab.
    ok->setDefault(true);
    ok->setFocus();
    bottoni->setCenterButtons(true);
    connect(bottoni, &QDialogButtonBox::accepted, this, &QDialog::accept);
    l->addWidget(bottoni);
    setMinimumWidth(320);
}
