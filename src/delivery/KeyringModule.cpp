/*
 * Looks up a factory function in a module loaded at run time and wraps the keyring it makes; if
 * the lookup fails, the caller gets an object that answers every request with the reason.
 */
#include "delivery/KeyringModule.h"

#include "records/RuntimeModule.h"

namespace {

// What the module could not be: the reason, for every question.
class MissingKeyring : public Keyring
{
public:
    explicit MissingKeyring(QString why) : m_why(std::move(why)) {}
    bool disponibile() const override { return false; }
    QString motivo() const override { return m_why; }
    std::expected<QByteArray, Errore> leggi(const QString&) override
    {
        return std::unexpected(Errore{false, m_why});
    }
    // A returned error means failure here; an empty optional would pass for a stored password.
    std::optional<Errore> scrivi(const QString&, const QByteArray&) override { return Errore{false, m_why}; }
    std::optional<Errore> elimina(const QString&) override { return Errore{false, m_why}; }

private:
    QString m_why;
};

} // namespace

namespace keyringModule {

std::unique_ptr<Keyring> open(std::chrono::milliseconds wait)
{
    return open(runtimeModule::path(kName), wait);
}

std::unique_ptr<Keyring> open(const QString& file, std::chrono::milliseconds wait)
{
    QString why;
    // DesktopKeyringModule.cpp: the keyring is made inside the module.
    const auto make = runtimeModule::function<Keyring*(long long)>(file, "brevo_desktop_keyring", &why);
    if (!make)
        return std::make_unique<MissingKeyring>(why);
    // The raw pointer's ownership passes to the caller here. The object's code, destructor
    // included, lives in the module, which must stay loaded until the keyring is destroyed.
    return std::unique_ptr<Keyring>(make(wait.count()));
}

} // namespace keyringModule
