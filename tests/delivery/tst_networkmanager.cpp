/*
 * Checks NetworkManagerDBus against a bus it can control: a private dbus-daemon, and a mock
 * manager that is started on it later. Qt Test runs the slots in declaration order, and they
 * depend on it. The first cases need the manager absent, hangsUpTheFirstDialUpConnection starts
 * it, and onlineFollowsTheManagersState uses the same running mock and stops it at the end. The
 * object under test connects by address, while the test changes and inspects the mock separately
 * through gdbus. The dial-up type table at the end needs no bus.
 */
#include "Peers.h"
#include "common/TestEnvironment.h"
#include "delivery/NetworkManagerDBus.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

const QString kNm = QStringLiteral("org.freedesktop.NetworkManager");
const QString kNmPath = QStringLiteral("/org/freedesktop/NetworkManager");

// A private bus of this test, and on it python3-dbusmock playing NetworkManager.
class MockNetworkManager
{
public:
    bool startBus(const QString& dir)
    {
        m_dir = dir;
        const QString out = dir + QStringLiteral("/bus.out");
        if (!m_bus.start(QStringLiteral("dbus-daemon"),
                         {QStringLiteral("--session"), QStringLiteral("--nofork"),
                          QStringLiteral("--print-address=1"),
                          QStringLiteral("--address=unix:path=") + dir + QStringLiteral("/bus")},
                         dir, out))
            return false;
        // The daemon prints its address on the first line of its output, so what follows the first
        // line break is dropped. If nothing was written the address stays empty, and startBus
        // reports failure.
        m_address = QString::fromUtf8(peers::waitForFile(out)).section(u'\n', 0, 0).trimmed();
        return !m_address.isEmpty();
    }
    bool startManager()
    {
        // The mock is told to use the system bus, and this variable makes the private bus stand in
        // for it. It has to be set before the start, because a child process gets its environment
        // when it is launched.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
        if (!m_mock.start(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                           QStringLiteral("--template"), QStringLiteral("networkmanager")},
                          m_dir, m_dir + QStringLiteral("/mock.out")))
            return false;
        // A started process does not yet own its name on the bus, so the class under test is used
        // as the probe, with a new object at each try. A hundred tries with 100 ms between them
        // give the mock at least ten seconds.
        for (int i = 0; i < 100; ++i) {
            if (NetworkManagerDBus(m_address).disponibile())
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    void stopManager() { m_mock.stop(); }
    QString address() const { return m_address; }

    // gdbus speaks the mock's GVariant arguments directly.
    QString call(const QString& path, const QString& method, const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral("gdbus"),
                QStringList{QStringLiteral("call"), QStringLiteral("--address"), m_address,
                            QStringLiteral("--dest"), kNm, QStringLiteral("--object-path"), path,
                            QStringLiteral("--method"), method} +
                    args);
        // A timeout, a gdbus that cannot start and a non-zero exit code all come back as text
        // beginning with FAILED, which callers can test for. A good call returns the reply as
        // gdbus prints it, a tuple such as ('/some/path',).
        if (!p.waitForFinished(10'000) || p.exitCode() != 0)
            return QStringLiteral("FAILED: ") + QString::fromUtf8(p.readAllStandardError());
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

private:
    QString m_dir, m_address;
    peers::Peer m_bus, m_mock;
};

} // namespace

class TestNetworkManager : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared by the slots, so a manager started in one is still there in the next. It is declared
    // after m_dir and is therefore destroyed before the directory that holds its socket and output
    // files.
    MockNetworkManager m_nm;

private Q_SLOTS:
    void initTestCase();
    void noBusAtAll();
    void busWithoutManager();
    void hangsUpTheFirstDialUpConnection();
    void onlineFollowsTheManagersState();
    void dialUpTypes_data();
    void dialUpTypes();
};

void TestNetworkManager::initTestCase()
{
    // A skip here skips the test functions too, so a machine without the tools reports no
    // failures.
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() ||
        !QFile::exists(QStringLiteral("/usr/lib/python3/dist-packages/dbusmock")))
        QSKIP("dbus-daemon or python3-dbusmock missing (scripts/deps.sh installs them)");
    QVERIFY(m_nm.startBus(m_dir.path()));
}

void TestNetworkManager::noBusAtAll()
{
    NetworkManagerDBus nm(QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("nobody-listens")));
    QVERIFY(!nm.disponibile());
    QCOMPARE(nm.riaggancia(), DialUpLine::Esito::NonRaggiungibile);
    // Without a manager the online check falls back to the routing table.
    QCOMPARE(nm.connesso(), NetworkManagerDBus::rottaPredefinita());
}

void TestNetworkManager::busWithoutManager()
{
    // Here the bus answers but nobody owns the manager's name, unlike noBusAtAll, where the
    // connection itself fails. Both must give the same outcome.
    NetworkManagerDBus nm(m_nm.address());
    QVERIFY(!nm.disponibile());
    QCOMPARE(nm.riaggancia(), DialUpLine::Esito::NonRaggiungibile);
}

void TestNetworkManager::hangsUpTheFirstDialUpConnection()
{
    QVERIFY(m_nm.startManager());
    const QString dev =
        m_nm.call(kNmPath, QStringLiteral("org.freedesktop.DBus.Mock.AddEthernetDevice"),
                  {QStringLiteral("mock_Ethernet1"), QStringLiteral("eth0"), QStringLiteral("100")});
    QVERIFY2(!dev.startsWith(QLatin1String("FAILED")), qPrintable(dev));
    // The path is what stands between the first pair of quotes: ('/a/b',) gives /a/b.
    const QString devPath = dev.section(u'\'', 1, 1);

    NetworkManagerDBus nm(m_nm.address());
    QVERIFY(nm.disponibile());
    // Nothing active: listed, nothing to hang up.
    QCOMPARE(nm.riaggancia(), DialUpLine::Esito::Fatto);

    // Stores a connection of the given type, then activates it on the mock device. Returns the
    // path of the active connection, not of the stored one, since that is what
    // DeactivateConnection takes.
    const auto addConnection = [&](const char* type, const char* id) {
        const QString conn =
            m_nm.call(kNmPath + QStringLiteral("/Settings"),
                      QStringLiteral("org.freedesktop.NetworkManager.Settings.AddConnection"),
                      {QStringLiteral("{'connection': {'type': <'%1'>, 'id': <'%2'>}}")
                           .arg(QLatin1String(type), QLatin1String(id))});
        const QString connPath = conn.section(u'\'', 1, 1);
        return m_nm
            .call(kNmPath, QStringLiteral("org.freedesktop.DBus.Mock.AddActiveConnection"),
                  {QStringLiteral("['%1']").arg(devPath), connPath, QStringLiteral("/"), QLatin1String(id),
                   QStringLiteral("2")})
            .section(u'\'', 1, 1);
    };
    // The wired connection is added before the mobile one, so code that simply hung up the first
    // active connection would fail the checks below.
    const QString wired = addConnection("802-3-ethernet", "wired");
    const QString mobile = addConnection("gsm", "mobile");
    QVERIFY(!wired.isEmpty() && !mobile.isEmpty());

    QCOMPARE(nm.riaggancia(), DialUpLine::Esito::Fatto);
    const QString calls = m_nm.call(kNmPath, QStringLiteral("org.freedesktop.DBus.Mock.GetMethodCalls"),
                                    {QStringLiteral("DeactivateConnection")});
    QVERIFY2(calls.contains(mobile), qPrintable(calls));
    QVERIFY2(!calls.contains(wired), qPrintable(calls));
    // The call log shows what was asked for, and this property shows the effect: the mobile
    // connection has gone from the active list and the wired one is still in it.
    const QString active = m_nm.call(kNmPath, QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                                     {kNm, QStringLiteral("ActiveConnections")});
    QVERIFY2(active.contains(wired) && !active.contains(mobile), qPrintable(active));

    // The wired line is never hung up.
    QCOMPARE(nm.riaggancia(), DialUpLine::Esito::Fatto);
    // The mock's log keeps growing, so a count of one after another riaggancia means the second
    // run asked for nothing new.
    const QString after = m_nm.call(kNmPath, QStringLiteral("org.freedesktop.DBus.Mock.GetMethodCalls"),
                                    {QStringLiteral("DeactivateConnection")});
    QCOMPARE(after.count(mobile), 1);
    QVERIFY(!after.contains(wired));
}

void TestNetworkManager::onlineFollowsTheManagersState()
{
    // One object is kept through the state changes, so the checks also prove that connesso does
    // not hold on to its first answer.
    NetworkManagerDBus nm(m_nm.address());
    QVERIFY(nm.disponibile());
    QVERIFY(nm.connesso()); // the template starts connected
    QVERIFY(!m_nm.call(kNmPath, QStringLiteral("org.freedesktop.DBus.Mock.SetGlobalConnectionState"),
                       {QStringLiteral("20")})
                 .startsWith(QLatin1String("FAILED")));
    QVERIFY(!nm.connesso()); // disconnected, whatever the routes say
    m_nm.call(kNmPath, QStringLiteral("org.freedesktop.DBus.Mock.SetGlobalConnectionState"),
              {QStringLiteral("70")});
    QVERIFY(nm.connesso());
    m_nm.stopManager();
    QVERIFY(!nm.disponibile());
}

void TestNetworkManager::dialUpTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("dialUp");
    for (const char* t : {"gsm", "cdma", "pppoe", "bluetooth"})
        QTest::newRow(t) << QString::fromLatin1(t) << true;
    // The upper-case GSM row fixes the match as case-sensitive.
    for (const char* t : {"802-3-ethernet", "802-11-wireless", "vpn", "GSM"})
        QTest::newRow(t) << QString::fromLatin1(t) << false;
}

void TestNetworkManager::dialUpTypes()
{
    QFETCH(QString, type);
    QFETCH(bool, dialUp);
    QCOMPARE(NetworkManagerDBus::tipoCommutato(type), dialUp);
}

BREVO_TEST_MAIN(TestNetworkManager)
#include "tst_networkmanager.moc"
