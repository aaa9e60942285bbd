#include "records/RuntimeModule.h"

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
    Q_DECLARE_TR_FUNCTIONS(RuntimeModule)
};

struct Opened
{
    void* handle = nullptr;
    QString error;
};

} // namespace

namespace runtimeModule {

QString path(const QString& name)
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' +
                           QStringLiteral(BREVO_MODULES_FROM_BINDIR) + u'/' + name);
}

void* function(const QString& file, const char* symbol, QString* why)
{
    static std::mutex lock;
    static std::map<QString, Opened> modules;
    std::lock_guard guard(lock);
    auto it = modules.find(file);
    if (it == modules.end()) {
        Opened opened;
        // RTLD_LOCAL: what the module brings stays out of the global scope, so that the look-ups of
        // the program and of Qt never walk through it; RTLD_NOW: a broken install fails here.
        opened.handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!opened.handle)
            opened.error = Testi::tr("il modulo %1 non si può caricare: %2")
                               .arg(file, QString::fromLocal8Bit(dlerror()));
        it = modules.emplace(file, opened).first;
    }
    if (!it->second.handle) {
        if (why)
            *why = it->second.error;
        return nullptr;
    }
    void* found = dlsym(it->second.handle, symbol);
    if (!found && why)
        *why = Testi::tr("il modulo %1 non ha la funzione %2").arg(file, QString::fromLatin1(symbol));
    return found;
}

} // namespace runtimeModule
