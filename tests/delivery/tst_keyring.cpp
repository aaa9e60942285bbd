#include "Peers.h"
#include "common/CliRunner.h"
#include "common/LoaderTrace.h"
#include "common/TestEnvironment.h"
#include "delivery/DesktopKeyring.h"
#include "delivery/KeyringModule.h"
#include "providers/CredentialSeal.h"
#include "providers/Credentials.h"
#include "records/Registry.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

using namespace std::chrono_literals;

namespace {

// Win-1252 "pässwörd": the keyring holds it as the text the user typed.
const QByteArray kPassword = QByteArrayLiteral("p\xe4ssw\xf6rd");

// A real GNOME Keyring on a private session bus of this test. The bus knows no services to start
// on demand, so a daemon that is gone stays gone instead of being started again.
class GnomeKeyringPeer
{
public:
    // Returns true only once the secrets service is registered on the bus. The steps depend on
    // each other: the bus prints its address, the address goes into the environment, and the
    // daemon finds the bus there. On false, a bus or daemon already started is left running until
    // stop().
    bool start(const QString& dir)
    {
        m_dir = dir;
        const QString conf = dir + QStringLiteral("/bus.conf");
        testenv::writeFile(
            conf, QByteArrayLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                                    "Configuration 1.0//EN\" "
                                    "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                    "<busconfig><type>session</type><listen>unix:path=") +
                      QFile::encodeName(dir) +
                      QByteArrayLiteral("/bus</listen><policy context=\"default\">"
                                        "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                        "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                        "</policy></busconfig>\n"));
        const QString out = dir + QStringLiteral("/bus.out");
        if (!m_bus.start(QStringLiteral("dbus-daemon"),
                         {QStringLiteral("--config-file=") + conf, QStringLiteral("--nofork"),
                          QStringLiteral("--print-address=1")},
                         dir, out))
            return false;
        // The bus prints its address on standard output, which goes to this file; the first line
        // alone is the address.
        m_address = QString::fromUtf8(peers::waitForFile(out)).section(u'\n', 0, 0).trimmed();
        if (m_address.isEmpty())
            return false;
        // Has to be set before the daemon starts, or the daemon would look for the bus of the
        // surrounding desktop. secret-tool, started later by lookup, inherits it too.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        // Unlocked with the empty password, a line on its standard input: that makes the "login"
        // collection where stored passwords go. Through exec, so that the pid is the daemon's.
        const QString line = dir + QStringLiteral("/empty-password");
        testenv::writeFile(line, "\n");
        // With sh -c, the argument after the command string becomes $0. The path of the password
        // file thus reaches the shell as one quoted word, whatever characters the directory name
        // holds.
        if (!m_daemon.start(QStringLiteral("sh"),
                            {QStringLiteral("-c"),
                             QStringLiteral("exec gnome-keyring-daemon --foreground --unlock "
                                            "--components=secrets < \"$0\""),
                             line},
                            dir, dir + QStringLiteral("/keyring.out")))
            return false;
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("tst_keyring"));
        // A started process is not yet a usable keyring, so the bus is asked until the service
        // name has an owner: 100 tries with 100 ms between them, about 10 seconds in all.
        for (int i = 0; i < 100; ++i) {
            if (bus.interface() &&
                bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    // The daemon goes before the bus it is connected to. After the last test it has already been
    // stopped by stopDaemon, so Peer::stop has to bear a second call.
    void stop()
    {
        m_daemon.stop();
        m_bus.stop();
    }
    qint64 daemonPid() const { return m_daemon.pid(); }
    // Leaves the bus running, so that clients still reach a bus, but one on which nobody owns the
    // secrets service.
    void stopDaemon() { m_daemon.stop(); }
    QString log() const
    {
        return QString::fromUtf8(testenv::readFile(m_dir + QStringLiteral("/keyring.out")));
    }

    // What the keyring's own tool finds for a provider: what a user sees in it.
    static std::optional<QByteArray> lookup(const QString& name)
    {
        QProcess p;
        // The attributes must match those under which the entry was stored. The tests pass the
        // provider name in lower case, "blu" for a provider stored as "Blu", so they also pin down
        // that the keyring key is the folded name.
        p.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"),
                                                QStringLiteral("brevomatrix"), QStringLiteral("user"), name});
        // An entry that is not there gives a non-zero exit code, and so does a tool that fails:
        // nullopt alone does not tell the two apart.
        if (!p.waitForFinished(10'000) || p.exitCode() != 0)
            return std::nullopt;
        return p.readAllStandardOutput();
    }

private:
    QString m_dir, m_address;
    peers::Peer m_bus, m_daemon;
};

// Read straight from the disk and not through Registry, so the tests see what was really written,
// including traces that the API would not report.
QByteArray registryBytes()
{
    return testenv::readFile(Registry::defaultPath());
}

} // namespace

class TestPortachiavi : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Declared after m_tmp and therefore destroyed before it: the directory with the bus socket
    // and the logs outlasts the processes that use it.
    GnomeKeyringPeer m_keyring;
    // Notices passed to the callback set in use(). An empty list at the end of a test means that
    // no fallback was announced.
    QStringList m_notices;

    // Hands over a plain pointer to the keyring, so the keyring must outlive the credentials. The
    // tests declare it first, which makes it the later one to be destroyed.
    void use(Credentials& c, Keyring& k)
    {
        c.impostaPortachiavi(&k, [this](const QString& t) { m_notices << t; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("secret-tool")).isEmpty())
            QSKIP("gnome-keyring or libsecret-tools is not installed");
        if (!m_keyring.start(m_tmp.path()))
            QSKIP(qPrintable(QStringLiteral("gnome-keyring-daemon did not come up: ") + m_keyring.log()));
    }

    void cleanupTestCase()
    {
        // GDBus raises SIGTERM in a process whose session bus closes, as at the end of a desktop
        // session; here the bus is the test's own and goes first.
        std::signal(SIGTERM, SIG_IGN);
        m_keyring.stop();
    }

    // Also runs before each data row. The keyring is not emptied here: a test that stores there
    // and is followed by others has to delete its entry itself.
    void init()
    {
        QFile::remove(Registry::defaultPath());
        m_notices.clear();
    }

    void storesInTheKeyringAndOnlyAMarkInTheRegistry()
    {
        {
            Registry registro;
            CredentialSeal protezione;
            DesktopKeyring keyring;
            QVERIFY(keyring.disponibile());
            Credentials c(registro, protezione);
            use(c, keyring);
            // nullopt means success; anything else is the error. The name is then used as "blu"
            // and "BLU", which must both find the entry stored as "Blu".
            QCOMPARE(c.memorizza("Blu", "mario", kPassword), std::nullopt);
            QCOMPARE(c.descrivi("blu")->second, Credentials::Deposito::Keyring);
            QCOMPARE(c.leggi("BLU")->password, kPassword);
        }
        // The same text in another encoding: "ä" is the single byte E4 in kPassword and the two
        // UTF-8 bytes C3 A4 here.
        QCOMPARE(GnomeKeyringPeer::lookup(QStringLiteral("blu")), QByteArray("pässwörd"));
        QVERIFY(!QFile::exists(CredentialSeal::defaultKeyPath()));  // nothing sealed, no key made
        QVERIFY(registryBytes().contains("mario=binary:424d4b31")); // the login and the mark, no more

        // Another run reads it back; a run without a keyring says where the password is.
        {
            Registry registro;
            CredentialSeal protezione;
            DesktopKeyring keyring;
            Credentials c(registro, protezione);
            use(c, keyring);
            const auto pair = c.leggi("Blu");
            QVERIFY(pair);
            QCOMPARE(pair->login, QByteArray("mario"));
            QCOMPARE(pair->password, kPassword);
            // Shares the registry but is never given a keyring, so it finds the mark and cannot
            // follow it. The read must fail with a reason that names the keyring.
            Credentials senza(registro, protezione);
            QString why;
            QVERIFY(!senza.leggi("Blu", &why));
            QVERIFY2(why.contains(u"portachiavi"), qPrintable(why));
        }
        const CliRun list = runCli(m_tmp.path(), {QStringLiteral("credentials"), QStringLiteral("list")});
        QCOMPARE(list.out, QByteArray("Blu\tmario\tportachiavi\n"));

        QCOMPARE(runCli(m_tmp.path(),
                        {QStringLiteral("credentials"), QStringLiteral("delete"), QStringLiteral("Blu")})
                     .code,
                 0);
        // Deleting has to remove the keyring entry as well as the mark in the registry, or the
        // password would stay behind.
        QCOMPARE(GnomeKeyringPeer::lookup(QStringLiteral("blu")), std::nullopt);
        QVERIFY(m_notices.isEmpty());
    }

    // The tool opens the keyring's module, and QtKeychain with it, when a password is to be stored,
    // not at its start; the module's keyring is the real one.
    void theToolOpensTheModuleWhenAsked()
    {
        const LoaderTrace set =
            LoaderTrace::run(QStringLiteral(BREVO_CLI),
                             {QStringLiteral("--dir"), m_tmp.path(), QStringLiteral("credentials"),
                              QStringLiteral("set"), QStringLiteral("Viola"), QStringLiteral("--login"),
                              QStringLiteral("carla"), QStringLiteral("--password-stdin")},
                             "segreto\n");
        QCOMPARE(set.code, 0);
        QVERIFY(set.traced());
        QVERIFY2(set.opened("brevomatrix-keyring.so"), set.about("brevomatrix-keyring.so").constData());
        QVERIFY2(set.neededOnlyBy("libqt6keychain.so.1", "brevomatrix-keyring.so"),
                 set.about("libqt6keychain.so.1").constData());
        QCOMPARE(GnomeKeyringPeer::lookup(QStringLiteral("viola")), QByteArray("segreto"));
        QCOMPARE(runCli(m_tmp.path(),
                        {QStringLiteral("credentials"), QStringLiteral("delete"), QStringLiteral("Viola")})
                     .code,
                 0);
    }

    void aSealedOrClearPasswordMovesOnFirstRead_data()
    {
        QTest::addColumn<bool>("sealed");
        QTest::newRow("sealed") << true;
        QTest::newRow("clear text of an older store") << false;
    }
    void aSealedOrClearPasswordMovesOnFirstRead()
    {
        QFETCH(bool, sealed);
        Registry registro;
        CredentialSeal protezione;
        if (sealed) {
            Credentials senza(registro, protezione);
            QCOMPARE(senza.memorizza("Rosso", "anna", kPassword), std::nullopt);
        } else {
            // Written directly into the registry, because memorizza without a keyring seals the
            // password and so cannot produce the clear text case.
            QVERIFY(registro.createKey(Credentials::kChiave + "Rosso"));
            QVERIFY(registro.setString(Credentials::kChiave + "Rosso", "anna", kPassword));
        }
        QCOMPARE(runCli(m_tmp.path(), {QStringLiteral("credentials"), QStringLiteral("list")}).out,
                 sealed ? QByteArray("Rosso\tanna\tcifrata\n") : QByteArray("Rosso\tanna\tin chiaro\n"));
        QCOMPARE(GnomeKeyringPeer::lookup(QStringLiteral("rosso")), std::nullopt); // listing moved nothing

        DesktopKeyring keyring;
        Credentials c(registro, protezione);
        use(c, keyring);
        QByteArray login, password;
        // This read causes the move: before it the keyring has no entry, after it the password is
        // there and the registry keeps no copy, neither clear nor sealed.
        QVERIFY(c.LeggiCredenziali("Rosso", login, password));
        QCOMPARE(password, kPassword);
        QCOMPARE(c.descrivi("Rosso")->second, Credentials::Deposito::Keyring);
        QCOMPARE(GnomeKeyringPeer::lookup(QStringLiteral("rosso")), QByteArray("pässwörd"));
        QVERIFY(!registryBytes().contains(kPassword));
        // The same four characters twice, as text and as hex digits, because the registry file
        // writes binary values in hex.
        QVERIFY(!registryBytes().contains("BMS1") && !registryBytes().contains("424d5331"));
        QCOMPARE(c.leggi("Rosso")->password, kPassword);
        QVERIFY(m_notices.isEmpty());
        // Needed between the two data rows: an entry left in the keyring would make the next row
        // fail where it expects "rosso" to be absent.
        QVERIFY(c.elimina("Rosso"));
    }

    // A keyring that stops answering (its daemon stopped, an unlock prompt left open) holds the
    // caller no longer than the time-out, and then the sealed store takes over at once.
    void aKeyringThatDoesNotAnswerIsGivenUpInTime()
    {
        const qint64 pid = m_keyring.daemonPid();
        QVERIFY(pid > 0);
        Registry registro;
        CredentialSeal protezione;
        // The time-out is cut to one second. A daemon halted by SIGSTOP keeps its name on the bus,
        // so calls to it are accepted and simply get no answer.
        DesktopKeyring keyring(1s);
        Credentials c(registro, protezione);
        use(c, keyring);
        ::kill(pid_t(pid), SIGSTOP);
        QElapsedTimer t;
        t.start();
        const auto stored = c.memorizza("Verde", "bruno", kPassword);
        // restart() returns the time so far and begins again from zero, so the second figure
        // covers the second store alone.
        const qint64 first = t.restart();
        QCOMPARE(c.memorizza("Giallo", "carla", kPassword), std::nullopt);
        const qint64 second = t.elapsed();
        ::kill(pid_t(pid), SIGCONT);
        QCOMPARE(stored, std::nullopt);
        QVERIFY2(first < 5000, qPrintable(QString::number(first)));
        // Half a second is less than one time-out, so passing this shows that the second store did
        // not wait for the keyring again.
        QVERIFY2(second < 500, qPrintable(QString::number(second))); // not asked again in this run
        // Still unavailable although the daemon runs again by now: giving up holds for the life of
        // this keyring object.
        QVERIFY(!keyring.disponibile());
        QCOMPARE(c.descrivi("Verde")->second, Credentials::Deposito::Sigillata);
        QCOMPARE(c.leggi("Giallo")->password, kPassword);
        QCOMPARE(m_notices.size(), 1);
        QVERIFY2(m_notices.first().contains(u"non ha risposto entro 1 s"), qPrintable(m_notices.first()));
    }

    // The daemon gone: new passwords are sealed with a notice, sealed ones are read, and one that
    // is only in the keyring fails with the reason instead of being taken as empty.
    void daemonGoneFallsBackToTheSealedStore()
    {
        {
            Registry registro;
            CredentialSeal protezione;
            DesktopKeyring keyring;
            Credentials c(registro, protezione);
            use(c, keyring);
            QCOMPARE(c.memorizza("Blu", "mario", kPassword), std::nullopt);
            QCOMPARE(c.descrivi("Blu")->second, Credentials::Deposito::Keyring);
        }
        m_keyring.stopDaemon();

        Registry registro;
        CredentialSeal protezione;
        DesktopKeyring keyring;
        Credentials c(registro, protezione);
        use(c, keyring);
        QElapsedTimer t;
        t.start();
        QCOMPARE(c.memorizza("Rosso", "anna", kPassword), std::nullopt);
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(c.descrivi("Rosso")->second, Credentials::Deposito::Sigillata);
        QCOMPARE(c.leggi("Rosso")->password, kPassword);
        QString why;
        QVERIFY(!c.leggi("Blu", &why));
        QVERIFY2(why.contains(u"portachiavi"), qPrintable(why));
        // One notice in all, although both the store of "Rosso" and the read of "Blu" needed the
        // keyring.
        QCOMPARE(m_notices.size(), 1);
        QVERIFY2(m_notices.first().startsWith(u"Portachiavi del desktop non disponibile"),
                 qPrintable(m_notices.first()));
        // The submenu lists both kinds.
        ModelloMenuCredenziali menu;
        // The menu needs names and no passwords, so "Blu" is listed even though its password
        // cannot be read now.
        c.CostruisciMenuCredenziali(menu);
        QCOMPARE(menu.voci(), 2);
        QVERIFY(menu.testo(MenuCredenziali::kPrimoComando) && menu.testo(MenuCredenziali::kPrimoComando + 1));
        QCOMPARE((QByteArrayList{*menu.testo(MenuCredenziali::kPrimoComando),
                                 *menu.testo(MenuCredenziali::kPrimoComando + 1)}),
                 (QByteArrayList{"Blu", "Rosso"}));

        // The tool says it on stderr and stores the password sealed.
        const CliRun set =
            runCli(m_tmp.path(),
                   {QStringLiteral("credentials"), QStringLiteral("set"), QStringLiteral("Verde"),
                    QStringLiteral("--login"), QStringLiteral("bruno"), QStringLiteral("--password-stdin")},
                   "segreto\n");
        QCOMPARE(set.code, 0);
        QVERIFY2(set.errText().contains(u"Portachiavi del desktop non disponibile"), set.err.constData());
        // "Blu" keeps its mark: a keyring that is away does not make the tool drop or rewrite
        // entries that point to it.
        QCOMPARE(runCli(m_tmp.path(), {QStringLiteral("credentials"), QStringLiteral("list")}).out,
                 QByteArray("Blu\tmario\tportachiavi\nRosso\tanna\tcifrata\nVerde\tbruno\tcifrata\n"));
    }

    // A module that is not there, or a library that is not the module: a keyring that is not
    // available and says why, and the credential store seals the password as without a keyring.
    void aModuleThatCannotBeLoaded_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        const QString missing = m_tmp.filePath(QStringLiteral("altrove/brevomatrix-keyring.so"));
        QTest::newRow("missing") << missing
                                 << QStringLiteral("il modulo %1 non si può caricare: ").arg(missing);
        QTest::newRow("not the module")
            << QStringLiteral("libz.so.1")
            << QStringLiteral("il modulo libz.so.1 non ha la funzione brevo_desktop_keyring");
    }
    void aModuleThatCannotBeLoaded()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        const std::unique_ptr<Keyring> keyring = keyringModule::open(file, 1s);
        QVERIFY(!keyring->disponibile());
        QVERIFY2(keyring->motivo().startsWith(reason), qPrintable(keyring->motivo()));
        Registry registro;
        CredentialSeal protezione;
        Credentials c(registro, protezione);
        use(c, *keyring);
        QCOMPARE(c.memorizza("Blu", "mario", kPassword), std::nullopt);
        QCOMPARE(c.descrivi("Blu")->second, Credentials::Deposito::Sigillata);
        QCOMPARE(c.leggi("Blu")->password, kPassword);
        QCOMPARE(m_notices.size(), 1);
        QVERIFY2(m_notices.first().startsWith(QStringLiteral("Portachiavi del desktop non disponibile (") +
                                              reason),
                 qPrintable(m_notices.first()));
    }
};

BREVO_TEST_MAIN(TestPortachiavi)
#include "tst_keyring.moc"
