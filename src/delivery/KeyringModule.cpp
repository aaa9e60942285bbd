#include "delivery/KeyringModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(KeyringModule)
};

using Factory = Keyring* (*)(long long waitMs);

struct Loaded
{
    Factory factory = nullptr;
    QString error;
};

// Never unloaded: a keyring it made, and the thread its jobs run on, live until the process ends.
Loaded load(const QString& file)
{
    void* module = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return {
            nullptr,
            Testi::tr("il modulo %1 non si può caricare: %2").arg(file, QString::fromLocal8Bit(dlerror()))};
    auto factory = reinterpret_cast<Factory>(dlsym(module, "brevo_desktop_keyring"));
    if (!factory) {
        dlclose(module);
        return {nullptr, Testi::tr("%1 non è il modulo del portachiavi").arg(file)};
    }
    return {factory, {}};
}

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
    std::optional<Errore> scrivi(const QString&, const QByteArray&) override { return Errore{false, m_why}; }
    std::optional<Errore> elimina(const QString&) override { return Errore{false, m_why}; }

private:
    QString m_why;
};

} // namespace

namespace keyringModule {

QString path()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' +
                           QStringLiteral(BREVO_MODULES_FROM_BINDIR "/brevomatrix-keyring.so"));
}

std::unique_ptr<Keyring> open(std::chrono::milliseconds wait)
{
    return open(path(), wait);
}

std::unique_ptr<Keyring> open(const QString& file, std::chrono::milliseconds wait)
{
    static std::mutex lock;
    static std::map<QString, Loaded> modules;
    Factory factory = nullptr;
    QString error;
    {
        std::lock_guard guard(lock);
        auto it = modules.find(file);
        if (it == modules.end())
            it = modules.emplace(file, load(file)).first;
        factory = it->second.factory;
        error = it->second.error;
    }
    if (!factory)
        return std::make_unique<MissingKeyring>(error);
    return std::unique_ptr<Keyring>(factory(wait.count()));
}

} // namespace keyringModule
