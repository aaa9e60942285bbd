#pragma once

#include "providers/Credentials.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLineEdit;
namespace Ui {
class CLoginDlg;
}

// The login and password of one provider, asked before queuing or from the credentials submenu.
class CLoginDlg : public QDialog, public DialogoLogin
{
    Q_OBJECT
public:
    explicit CLoginDlg(QWidget* parent = nullptr);
    ~CLoginDlg() override;

    // The window the dialog opens over, asked anew each time it opens (the program builds the
    // dialog before its main window exists). Over it the dialog is centred, and it gives the
    // focus back there when it closes.
    void impostaProprietario(std::function<QWidget*()> proprietario)
    {
        m_proprietario = std::move(proprietario);
    }

    void impostaTitolo(const QString& titolo) override { m_titolo = titolo; }
    void impostaLogin(const QByteArray& login) override { m_login = login; }
    void impostaPassword(const QByteArray& password) override { m_password = password; }
    QByteArray login() const override { return m_login; }
    QByteArray password() const override { return m_password; }
    int esegui() override;

    QLineEdit* campoLogin() const { return m_campoLogin; }
    QLineEdit* campoPassword() const { return m_campoPassword; }

private:
    std::unique_ptr<Ui::CLoginDlg> m_ui;
    std::function<QWidget*()> m_proprietario;
    QString m_titolo = tr("Configura login e password");
    QByteArray m_login;
    QByteArray m_password;
    QLineEdit* m_campoLogin;
    QLineEdit* m_campoPassword;
};
