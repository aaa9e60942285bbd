#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

// The desktop's keyring as the credential store uses it: one password per name. The real one
// speaks to the session's Secret Service; a keyring that is not there or stops answering is an
// error, never a wait without end, so that the store can fall back to its sealed passwords.
class Keyring
{
public:
    struct Errore
    {
        bool assente = false; // the keyring answered: no such entry
        QString testo;        // a sentence for the user
    };

    virtual ~Keyring() = default;

    // False once the session has shown it has no keyring to offer (no bus, no service, no answer
    // in time); then every call fails at once.
    virtual bool disponibile() const = 0;
    // Why it is not, for the user.
    virtual QString motivo() const = 0;

    virtual std::expected<QByteArray, Errore> leggi(const QString& nome) = 0;
    virtual std::optional<Errore> scrivi(const QString& nome, const QByteArray& password) = 0;
    virtual std::optional<Errore> elimina(const QString& nome) = 0;
};
