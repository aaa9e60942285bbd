#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

// Seals stored passwords so that only this user can read them back: libsodium's secretbox with a
// 32-byte key of this user, kept in a file that nobody else may read. A key file that others can
// read, that is a symbolic link, that belongs to someone else or that has the wrong size is refused,
// never repaired: a password sealed with a key others know is no secret.
class CredentialSeal
{
public:
    // $XDG_DATA_HOME/brevomatrix/secret.key
    static QString defaultKeyPath();

    explicit CredentialSeal(const QString& keyPath = defaultKeyPath());

    QString keyPath() const { return m_keyPath; }

    // A sealed blob: a 4-byte mark, the nonce, the authenticated cipher text. Creates the key on first
    // use (folder 0700 when it has to be made, file 0600, created without ever being readable by
    // others). The error is a sentence for the user.
    std::expected<QByteArray, QString> proteggi(QByteArrayView password) const;
    // Fails for a blob that was not sealed with this user's key or has been altered.
    std::expected<QByteArray, QString> sblocca(QByteArrayView sealed) const;
    // Whether the bytes carry the mark of a sealed blob.
    static bool sigillato(QByteArrayView bytes);

private:
    std::expected<QByteArray, QString> chiave(bool create) const;
    std::expected<QByteArray, QString> leggiChiave() const;
    std::expected<void, QString> creaChiave() const;

    QString m_keyPath;
};
