/*
 * Gives the test process a temporary home, a fixed locale and a fixed time zone through the
 * environment, and offers small file helpers. The folder belongs to a global, so it lasts until
 * the process ends or the set-up runs again; before the set-up, home() is empty.
 */
#include "common/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> g_home;
}

namespace testenv {

void setUp()
{
    g_home = std::make_unique<QTemporaryDir>();
    const QByteArray root = QFile::encodeName(g_home->path());
    const auto sub = [&](const char* name) {
        const QByteArray path = root + '/' + name;
        QDir().mkpath(QFile::decodeName(path));
        return path;
    };
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", sub(".config"));
    qputenv("XDG_DATA_HOME", sub(".local/share"));
    qputenv("XDG_CACHE_HOME", sub(".cache"));
    qputenv("XDG_STATE_HOME", sub(".local/state"));
    const QByteArray runtime = sub("runtime");
    // The XDG rules want a runtime folder that its owner alone can use.
    QFile::setPermissions(QFile::decodeName(runtime), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime);
    // No test reaches the keyring of the desktop it runs in; the keyring tests start their own.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("LC_ALL", "C");
    qputenv("LANG", "C");
    qputenv("TZ", "Europe/Rome");
    // Makes the C library read the TZ value set just above.
    tzset();
    QLocale::setDefault(QLocale::c());
}

QString home()
{
    return g_home ? g_home->path() : QString();
}

void withoutProxy()
{
    for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(v);
}

QString sourcePath(const QString& relative)
{
    return QDir(qEnvironmentVariable("BREVO_SOURCE_DIR")).filePath(relative);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed check returns from this helper only: the test is marked as failed, but its caller
    // runs on.
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace testenv
