#include "shell/widgets/CLoginDlg.h"

#include "records/Codec.h"
#include "ui_CLoginDlg.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

CLoginDlg::CLoginDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CLoginDlg>())
{
    m_ui->setupUi(this);
    m_campoLogin = m_ui->login;
    m_campoPassword = m_ui->password;
    // Buttons of our own texts and roles: Qt's standard ones would take its translations.
    QDialogButtonBox* bottoni = m_ui->bottoni;
    // OK answers Return whatever order the desktop's theme gives the buttons.
    bottoni->addButton(tr("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    bottoni->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* elimina = bottoni->addButton(tr("Elimina"), QDialogButtonBox::DestructiveRole);
    connect(bottoni, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(bottoni, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(elimina, &QPushButton::clicked, this, [this] { done(Elimina); });
    setMinimumWidth(320);
}

CLoginDlg::~CLoginDlg() = default;

int CLoginDlg::esegui()
{
    setWindowTitle(m_titolo);
    // The title names the provider; leave the window manager room to show it whole.
    setMinimumWidth(std::max(320, fontMetrics().horizontalAdvance(m_titolo) + 140));
    m_campoLogin->setText(codec::fromWin1252(m_login));
    m_campoPassword->setText(codec::fromWin1252(m_password));
    m_campoLogin->setFocus();
    // Only for the time it is open: the dialog outlives the window it opens over.
    QWidget* prima = parentWidget();
    QWidget* sopra = m_proprietario ? m_proprietario() : nullptr;
    const bool riassegna = sopra && sopra != prima && sopra->isVisible();
    if (riassegna)
        setParent(sopra, windowFlags());
    const int r = exec();
    if (riassegna)
        setParent(prima, windowFlags());
    if (r == QDialog::Accepted) {
        m_login = codec::toWin1252(m_campoLogin->text());
        m_password = codec::toWin1252(m_campoPassword->text());
        return Ok;
    }
    return r == Elimina ? Elimina : Annulla;
}
