#include "shell/widgets/CAboutDlg.h"

#include "ui_CAboutDlg.h"

#include <QDialogButtonBox>
#include <QPushButton>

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

CAboutDlg::CAboutDlg(CStaticLink::Apri apri, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CAboutDlg>())
{
    m_ui->setupUi(this);
    m_ui->versione->setText(m_ui->versione->text().arg(QLatin1String(BREVO_VERSION)));
    m_sito = m_ui->linkSito;
    m_sito->setText(homePage());
    m_sito->setLink(homePage());
    m_email = m_ui->linkEmail;
    m_email->setText(email());
    m_email->setLink(QStringLiteral("mailto:") + email());
    // Named for what they open (the form), the address itself read after the name.
    m_sito->setAccessibleDescription(homePage());
    m_email->setAccessibleDescription(email());
    if (apri) {
        m_sito->setApri(apri);
        m_email->setApri(apri);
    }
    QPushButton* ok = m_ui->bottoni->button(QDialogButtonBox::Ok);
    // Our own text: Qt's would take its translation.
    ok->setText(tr("OK"));
    // The box opens on OK, so that Return closes it; the links are reached with Tab.
    ok->setDefault(true);
    ok->setFocus();
    connect(m_ui->bottoni, &QDialogButtonBox::accepted, this, &QDialog::accept);
    setMinimumWidth(320);
}

CAboutDlg::~CAboutDlg() = default;
