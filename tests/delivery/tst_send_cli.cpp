/*
 * Runs the command-line tool as a separate process and compares four things: its exit code, its
 * output, the queue lists it leaves and what the local Kannel received. Most cases make a fresh
 * data folder, queue messages in it and run send. The gateway and the credential store are shared
 * by the whole run, so later cases count arrivals from a figure taken beforehand and delete the
 * extra credentials they store. The first delivery case waits for an absolute number of messages
 * and so has to stay ahead of the others that send.
 */
#include "Peers.h"
#include "common/RecordingPrompter.h"
#include "common/TestEnvironment.h"
#include "providers/CredentialSeal.h"
#include "providers/Credentials.h"
#include "records/FolderLock.h"
#include "records/QueueStore.h"
#include "records/Registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

// brevomatrix-cli send against the local Kannel: one delivery run over the queue files, with the
// stored credentials, and the files as the next start finds them.
class TestSendCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_peers;
    peers::Kannel m_kannel;
    // Numbers the data folders, so that no case finds the queue files of an earlier one. folder
    // and guideWalkThrough share it.
    int m_n = 0;

    // Delivery to Kannel may take longer than the tool's usual limit.
    static CliRun cli(const QString& dir, const QStringList& args, const QByteArray& input = {})
    {
        return runCli(dir, args, input, 60'000);
    }
    // Reads the queue back through the tool, as a user would. Output that is not a JSON array
    // gives an empty list, so a failed run looks like an empty queue here.
    static QJsonArray list(const QString& dir, bool sent)
    {
        QStringList args{QStringLiteral("queue"), QStringLiteral("list"), QStringLiteral("--json")};
        if (sent)
            args << QStringLiteral("--sent");
        const CliRun r = cli(dir, args);
        return QJsonDocument::fromJson(r.out).array();
    }
    static QStringList texts(const QJsonArray& a)
    {
        QStringList out;
        for (const auto& v : a)
            out << v.toObject()[u"testo"].toString();
        return out;
    }
    // A data folder with the gateway's settings.cfg.
    QString folder()
    {
        const QString dir = m_peers.filePath(QStringLiteral("data%1").arg(++m_n));
        QDir().mkpath(dir);
        testenv::writeFile(dir + QStringLiteral("/settings.cfg"),
                           peers::Kannel::settingsCfg(m_kannel.sendsmsPort()));
        return dir;
    }
    // Queues one message to a fixed recipient and tells whether the tool accepted it. The login is
    // given but the password is not, and an empty time leaves out --at, so the message is due at
    // once.
    static bool queue(const QString& dir, const QString& text,
                      const QString& provider = QStringLiteral("Kannel"), const QString& at = {})
    {
        QStringList args{QStringLiteral("queue"),      QStringLiteral("add"),
                         QStringLiteral("--provider"), provider,
                         QStringLiteral("--to"),       QStringLiteral("Anna,39,347,1234567"),
                         QStringLiteral("--login"),    QString::fromLatin1(peers::Kannel::kUser)};
        if (!at.isEmpty())
            args << QStringLiteral("--at") << at;
        return cli(dir, args << text).code == 0;
    }
private Q_SLOTS:
    // The credentials are stored under a lower-case name while the messages name Kannel, so the
    // first delivery case also needs a provider lookup that ignores case.
    void initTestCase()
    {
        testenv::withoutProxy();
        QVERIFY2(m_kannel.start(m_peers.path()), "Kannel did not come up");
        // The password comes from the credential store: the queue files never hold it.
        QCOMPARE(peers::storeKannelCredentials(m_peers.path(), QStringLiteral("kannel")), 0);
    }
    void cleanupTestCase() { m_kannel.stop(); }

    void oneRunOverTheDueMessages()
    {
        const QString dir = folder();
        QVERIFY(queue(dir, QStringLiteral("uno")));
        // The date lies far ahead, so this message must produce no outcome line and stay pending
        // after both runs.
        QVERIFY(
            queue(dir, QStringLiteral("dopo"), QStringLiteral("Kannel"), QStringLiteral("2037-01-01 10:00")));
        QVERIFY(queue(dir, QStringLiteral("due")));
        // A message whose provider has since gone from settings.cfg.
        const QString settings = dir + QStringLiteral("/settings.cfg");
        const QByteArray withoutIt = testenv::readFile(settings);
        // The section is present just while the message is queued. It is taken out again before
        // send, which then finds a message naming an unknown provider.
        testenv::writeFile(settings, withoutIt + "[Sparito]\n#mode=HTTPGET\n");
        QVERIFY(queue(dir, QStringLiteral("orfano"), QStringLiteral("Sparito")));
        testenv::writeFile(settings, withoutIt);

        const CliRun r = cli(dir, {QStringLiteral("send"), QStringLiteral("--json")});
        // One orphan is enough to make the exit code 1, although the two other messages were
        // delivered.
        QCOMPARE(r.code, 1); // a provider was missing
        QVERIFY2(r.err.contains("Dati del provider non più esistenti"), r.err.constData());
        const QJsonArray out = QJsonDocument::fromJson(r.out).array();
        QStringList lines;
        for (const auto& v : out)
            lines << v.toObject()[u"provider"].toString() + u' ' + v.toObject()[u"esito"].toString();
        QCOMPARE(lines, (QStringList{QStringLiteral("Kannel spedito"), QStringLiteral("Kannel spedito"),
                                     QStringLiteral("Sparito provider mancante")}));
        QCOMPARE(out.first().toObject()[u"destinatario"].toObject()[u"number"].toString(),
                 QStringLiteral("1234567"));

        // This is a total since the gateway started, not a difference: it holds because nothing
        // has been sent before this case.
        const QStringList got = m_kannel.waitForReceived(2);
        QVERIFY(got.join(u'\n').contains(u"uno") && got.join(u'\n').contains(u"due"));
        QCOMPARE(texts(list(dir, true)), (QStringList{QStringLiteral("uno"), QStringLiteral("due")}));
        // The message dated 2037 comes last although it was queued before the orphan, so the list
        // does not follow the order of insertion.
        QCOMPARE(texts(list(dir, false)), (QStringList{QStringLiteral("orfano"), QStringLiteral("dopo")}));

        // Nothing due but the orphan: the plain form names it, and the counter went up by two.
        const CliRun again = cli(dir, {QStringLiteral("send")});
        QCOMPARE(again.code, 1);
        QCOMPARE(again.out, QByteArray("Anna +39-347-1234567\tSparito\tprovider mancante\n"));
        const CliRun prefs =
            cli(dir, {QStringLiteral("prefs"), QStringLiteral("show"), QStringLiteral("--json")});
        // Two messages went out over the two runs. The orphan was tried in both and must add
        // nothing to the counter.
        QCOMPARE(QJsonDocument::fromJson(prefs.out).object()[u"hm"].toInt(), 2);
    }

    // The guide's first steps, as written, on a fresh folder with the shipped settings.cfg (its
    // example gateway pointed at the local Kannel): stored, queued without --login, delivered.
    void guideWalkThrough()
    {
        const QString dir = m_peers.filePath(QStringLiteral("guida%1").arg(++m_n));
        QDir().mkpath(dir);
        QByteArray settings =
            testenv::readFile(testenv::sourcePath(QStringLiteral("resources/settings.cfg")));
        // Without this check a change to the shipped file would make the replacement below do
        // nothing, and the message would go to port 13013 instead of the local gateway.
        QVERIFY(settings.contains("#port=13013"));
        settings.replace("#port=13013", "#port=" + QByteArray::number(m_kannel.sendsmsPort()));
        testenv::writeFile(dir + QStringLiteral("/settings.cfg"), settings);
        QCOMPARE(cli(dir, {QStringLiteral("phonebook"), QStringLiteral("add"), QStringLiteral("--name"),
                           QStringLiteral("Mario"), QStringLiteral("--intpref"), QStringLiteral("39"),
                           QStringLiteral("--oppref"), QStringLiteral("320"), QStringLiteral("--number"),
                           QStringLiteral("7654321")})
                     .code,
                 0);
        const qsizetype before = m_kannel.received().size();
        // The password goes in through standard input, ended by a line break, and so does not
        // appear among the arguments of the process.
        QCOMPARE(cli(dir,
                     {QStringLiteral("credentials"), QStringLiteral("set"), QStringLiteral("Esempio GET"),
                      QStringLiteral("--login"), QString::fromLatin1(peers::Kannel::kUser),
                      QStringLiteral("--password-stdin")},
                     QByteArray(peers::Kannel::kPassword) + '\n')
                     .code,
                 0);
        // The store lasts the test's whole run: the other cases expect one provider in it.
        const auto forget = qScopeGuard([&] {
            cli(dir,
                {QStringLiteral("credentials"), QStringLiteral("delete"), QStringLiteral("Esempio GET")});
        });
        // No number and no login are given: the number has to come from the phonebook entry for
        // Mario, and the login from the credentials just stored.
        const CliRun added =
            cli(dir, {QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider"),
                      QStringLiteral("Esempio GET"), QStringLiteral("--contact"), QStringLiteral("Mario"),
                      QStringLiteral("Ciao")});
        QVERIFY2(added.code == 0, added.err.constData());
        const CliRun sent = cli(dir, {QStringLiteral("send")});
        QVERIFY2(sent.code == 0, sent.err.constData() + sent.out);
        QCOMPARE(sent.out, QByteArray("Mario +39-320-7654321\tEsempio GET\tspedito\n"));
        const QStringList all = m_kannel.waitForReceived(int(before) + 1);
        QCOMPARE(all.size(), int(before) + 1);
        // The gateway sees the operator prefix and the number joined, 320 and 7654321 giving
        // 3207654321. The closing bracket right after the text shows that nothing was added to it.
        QVERIFY2(all.last().contains(u"3207654321") && all.last().endsWith(u"Ciao>"), qPrintable(all.last()));
    }

    // The help's steps as a new user runs them: the stored login reaches the gateway with no --login,
    // for every recipient given, E.164 numbers included, and each is delivered once.
    void storedLoginDeliveredToEveryRecipient()
    {
        const QString dir = folder();
        const CliRun stored =
            cli(dir,
                {QStringLiteral("credentials"), QStringLiteral("set"), QStringLiteral("Kannel"),
                 QStringLiteral("--login"), QString::fromLatin1(peers::Kannel::kUser),
                 QStringLiteral("--password-stdin")},
                QByteArray(peers::Kannel::kPassword) + '\n');
        QCOMPARE(stored.code, 0);
        // One command queues two recipients, one with a name and a plus sign, the other a bare
        // number with the 00 prefix. The final dash makes the tool read the text from standard
        // input.
        const CliRun added =
            cli(dir,
                {QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider"),
                 QStringLiteral("Kannel"), QStringLiteral("--to"), QStringLiteral("Mario=+393201112222"),
                 QStringLiteral("--to"), QStringLiteral("00393471234567"), QStringLiteral("-")},
                "allarme disco pieno\n");
        QCOMPARE(added.code, 0);
        const qsizetype before = m_kannel.received().size();
        const CliRun sent = cli(dir, {QStringLiteral("send"), QStringLiteral("--json")});
        QVERIFY2(sent.code == 0, sent.err.constData());
        QStringList outcomes;
        // The number field holds the last part alone: +39 320 1112222 is reported as 1112222. One
        // outcome for each recipient shows that the command made two messages.
        for (const auto& v : QJsonDocument::fromJson(sent.out).array())
            outcomes << v[u"destinatario"][u"number"].toString() + u' ' + v[u"esito"].toString();
        QCOMPARE(outcomes,
                 (QStringList{QStringLiteral("1112222 spedito"), QStringLiteral("1234567 spedito")}));
        const QStringList all = m_kannel.waitForReceived(int(before) + 2);
        QCOMPARE(all.size(), int(before) + 2);
        // Drops the lines of earlier cases, which would otherwise be counted in the checks below.
        const QString got = all.mid(before).join(u'\n');
        QVERIFY2(got.contains(u"3201112222") && got.contains(u"3471234567"), qPrintable(got));
        // The line break the shell added is not sent.
        QVERIFY2(got.count(u"allarme disco pieno>") == 2, qPrintable(got));
        QVERIFY(list(dir, false).isEmpty());
    }

    void credentialsNeverShowThePassword()
    {
        const CliRun r = cli(m_peers.path(), {QStringLiteral("credentials"), QStringLiteral("list")});
        QCOMPARE(r.code, 0);
        // One row is expected although the provider was stored as kannel and later as Kannel: the
        // second store replaced the first and kept its spelling. A credential left behind by
        // another case would break this comparison.
        QCOMPARE(r.out, QByteArray("kannel\ttester\tcifrata\n"));
        QVERIFY(!r.out.contains(peers::Kannel::kPassword));
        const CliRun p = cli(m_peers.path(), {QStringLiteral("prefs"), QStringLiteral("show")});
        QVERIFY(!p.out.contains(peers::Kannel::kPassword));
        // Looks at the raw store as well, since the tool could hide in its output a password that
        // is kept in plain form on disk.
        QVERIFY(!testenv::readFile(testenv::home() + QStringLiteral("/.config/Brevomatrix/registry.ini"))
                     .contains(peers::Kannel::kPassword));
        QCOMPARE(cli(m_peers.path(),
                     {QStringLiteral("credentials"), QStringLiteral("delete"), QStringLiteral("Nessuno")})
                     .code,
                 1);
    }

    void aFolderInUseIsLeftAlone()
    {
        const QString dir = folder();
        QVERIFY(queue(dir, QStringLiteral("attesa")));
        const QByteArray before = testenv::readFile(dir + QStringLiteral("/codaSMS.dat"));
        const QByteArray sentBefore = testenv::readFile(dir + QStringLiteral("/sentSMS.dat"));
        const qsizetype arrived = m_kannel.received().size();
        FolderLock held(dir);
        // The test process itself holds the lock until the end of the case, so the tool meets a
        // folder in use by another process. Both queue files must then stay the same byte for
        // byte.
        QVERIFY(held.acquisisci());
        const CliRun r = cli(dir, {QStringLiteral("send")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("già in uso"), r.err.constData());
        QVERIFY(r.out.isEmpty());
        QCOMPARE(testenv::readFile(dir + QStringLiteral("/codaSMS.dat")), before);
        QCOMPARE(testenv::readFile(dir + QStringLiteral("/sentSMS.dat")), sentBefore);
        QCOMPARE(m_kannel.received().size(), arrived);
    }

    void terminationStopsTheRun()
    {
        const QString dir = folder();
        const int n = 300;
        {
            // Written here rather than by 300 runs of the tool.
            RecordingPrompter prompter;
            // The store lives in its own block and is gone before the tool starts, so the two do
            // not work on the folder together.
            QueueStore store(dir);
            for (int i = 0; i < n; ++i) {
                CSMS m = peers::Kannel::messaggio("t" + QByteArray::number(i));
                store.AggiungiMessaggio(m);
            }
            QVERIFY(store.SalvaCode(prompter));
        }
        const qsizetype before = m_kannel.received().size();
        QProcess p;
        p.start(QStringLiteral(BREVO_CLI), {QStringLiteral("--dir"), dir, QStringLiteral("send")});
        QVERIFY(p.waitForStarted());
        // Waits until five messages have arrived, so the signal comes while the run is under way
        // and not before its first delivery.
        m_kannel.waitForReceived(int(before) + 5);
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(30'000));
        // A process killed by the default action of SIGTERM would be reported as CrashExit. A
        // normal exit shows that the tool caught the signal and ended by itself.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1); // messages due are left
        QVERIFY(p.readAllStandardError().contains("interrotto dal segnale SIGTERM"));
        const QStringList sent = texts(list(dir, true));
        const QStringList pending = texts(list(dir, false));
        QVERIFY2(sent.size() < n, "the run should have been cut short");
        // No message may be lost or stand in both lists: with 12 sent, 288 must be pending.
        QCOMPARE(sent.size() + pending.size(), n);
        // What reached the gateway is marked sent, but for the one message whose request was given
        // up in flight: it stays pending, as after a kill.
        m_kannel.waitForReceived(int(before) + int(sent.size()));
        // Gives a request still in flight time to arrive before the count. With 12 marked sent, 12
        // or 13 arrivals are accepted.
        QThread::msleep(200);
        const qsizetype arrived = m_kannel.received().size() - before;
        QVERIFY2(arrived == sent.size() || arrived == sent.size() + 1,
                 qPrintable(QStringLiteral("%1 arrived, %2 marked sent").arg(arrived).arg(sent.size())));
    }

    // A stored password that cannot be unsealed fails the messages of its provider with the
    // reason, and nothing goes to the gateway: never an empty password and "spedito".
    void unreadablePassword_data()
    {
        QTest::addColumn<bool>("tamper"); // false: the key file made readable by the group
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("key file 0640") << false << QByteArray("accessibile ad altri utenti");
        QTest::newRow("sealed value altered") << true << QByteArray("alterata");
    }
    void unreadablePassword()
    {
        QFETCH(bool, tamper);
        QFETCH(QByteArray, reason);
        const QString dir = folder();
        const QByteArray settings = testenv::readFile(dir + QStringLiteral("/settings.cfg"));
        // The provider gets a name of its own, so its stored password can be altered while the
        // entry for Kannel stays as it is.
        testenv::writeFile(dir + QStringLiteral("/settings.cfg"),
                           QByteArray(settings).replace("[Kannel]", "[Chiuso]"));
        QCOMPARE(cli(m_peers.path(),
                     {QStringLiteral("credentials"), QStringLiteral("set"), QStringLiteral("Chiuso"),
                      QStringLiteral("--login"), QString::fromLatin1(peers::Kannel::kUser),
                      QStringLiteral("--password-stdin")},
                     QByteArray(peers::Kannel::kPassword) + '\n')
                     .code,
                 0);
        QVERIFY(queue(dir, QStringLiteral("uno"), QStringLiteral("Chiuso")));
        QVERIFY(queue(dir, QStringLiteral("due"), QStringLiteral("Chiuso")));

        const QString key = CredentialSeal::defaultKeyPath();
        const QFile::Permissions mode = QFile::permissions(key);
        // Runs at the end of each row, also when a check fails and returns early. The key file's
        // mode is put back before the tool is called, and the next row needs it as it was.
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(key, mode);
            cli(m_peers.path(),
                {QStringLiteral("credentials"), QStringLiteral("delete"), QStringLiteral("Chiuso")});
        });
        if (tamper) {
            Registry registry;
            const QByteArray k = Credentials::kChiave + "Chiuso";
            auto v = registry.enumValue(k, 0, 1024);
            QVERIFY(v);
            // Flips the lowest bit of the last byte, so 0x41 would become 0x40. The length does
            // not change, so the damage can be noticed only from the content.
            v->data[v->data.size() - 1] = char(v->data.back() ^ 1);
            QVERIFY(registry.setBinary(k, v->name, v->data));
        } else {
            // Adds group reading to the mode the file already has, so 0600 becomes 0640. The key
            // itself is intact, and the tool must refuse it for its permissions alone.
            QVERIFY(QFile::setPermissions(key, mode | QFile::ReadGroup));
        }

        const qsizetype arrived = m_kannel.received().size();
        const CliRun r = cli(dir, {QStringLiteral("send"), QStringLiteral("--json")});
        QCOMPARE(r.code, 1);
        const QJsonArray out = QJsonDocument::fromJson(r.out).array();
        QCOMPARE(out.size(), 2);
        for (const auto& v : out) {
            const QJsonObject o = v.toObject();
            QCOMPARE(o[u"provider"].toString(), QStringLiteral("Chiuso"));
            QCOMPARE(o[u"esito"].toString(), QStringLiteral("fallito"));
            QVERIFY2(o[u"motivo"].toString().contains(QString::fromUtf8(reason)), r.out.constData());
        }
        // Told once for the run, not once per message.
        QCOMPARE(r.err.count(reason), 1);
        QVERIFY(!r.out.contains("spedito"));
        // A request sent by mistake could arrive a little late, so the gateway gets a moment
        // before the count is compared.
        QThread::msleep(300);
        QCOMPARE(m_kannel.received().size(), arrived);
        // Failed messages are not dropped: both stay pending, in their order, for a later run.
        QCOMPARE(texts(list(dir, false)), (QStringList{QStringLiteral("uno"), QStringLiteral("due")}));
    }
};

BREVO_TEST_MAIN(TestSendCli)
#include "tst_send_cli.moc"
