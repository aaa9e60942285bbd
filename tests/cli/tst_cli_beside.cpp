#include "Peers.h"
#include "common/CliRunner.h"
#include "common/LoaderTrace.h"
#include "common/TestEnvironment.h"
#include "records/FolderLock.h"
#include "shell/InstanceChannel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

// brevomatrix-cli beside the real program running offscreen on the same folder: queue add hands the
// message over, the reading commands say that the program may hold newer data, the others refuse,
// and what was handed over is delivered once, after the program has gone.
class TestCliBeside : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    peers::FormServer m_form;
    int m_n = 0;

    QString folder()
    {
        const QString dir = m_work.filePath(QStringLiteral("data%1").arg(++m_n));
        QDir().mkpath(dir);
        testenv::writeFile(
            dir + QStringLiteral("/settings.cfg"),
            "1.4\n[Buono]\n#mode=HTTPGET\n#address=127.0.0.1\n#port=" + QByteArray::number(m_form.port()) +
                "\n#page=ok\n#okstring=ok-sent\nnum=<natpref><numero>\ntesto=<testo>\n");
        return dir;
    }
    // The real program on a folder, up once it holds it; killed if a test ends before stop().
    struct Program
    {
        QProcess p;
        ~Program()
        {
            if (p.state() != QProcess::NotRunning) {
                ::kill(pid_t(p.processId()), SIGCONT); // one a test stopped
                p.kill();
                p.waitForFinished();
            }
        }
        qint64 pid() const { return p.processId(); }
        void start(const QString& dir)
        {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            p.setProcessEnvironment(env);
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(QStringLiteral(BREVO_APP), {QStringLiteral("--dir"), dir});
            QVERIFY(p.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir + QStringLiteral("/.brevomatrix.lock")), 20'000);
        }
        void stop()
        {
            QVERIFY(p.processId() > 0);
            ::kill(pid_t(p.processId()), SIGTERM); // the orderly exit: the files written
            QVERIFY(p.waitForFinished(30'000));
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            QCOMPARE(p.exitCode(), 0);
        }
    };
    static CliRun add(const QString& dir, const QString& text)
    {
        return runCli(dir,
                      {QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider=Buono"),
                       QStringLiteral("--to=Anna,39,347,1234567"), text});
    }
    static QStringList texts(const QString& dir)
    {
        QStringList out;
        for (const auto& v :
             runCli(dir, {QStringLiteral("queue"), QStringLiteral("list"), QStringLiteral("--json")})
                 .jsonArray())
            out << v.toObject()[u"testo"].toString();
        return out;
    }
    int delivered(const QString& text) const
    {
        int n = 0;
        for (const QJsonObject& r : m_form.requests())
            n += r[u"path"].toString().contains(QStringLiteral("testo=") + text);
        return n;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_form.start(m_work.path())); }

    void queuedByTheRunningProgram()
    {
        const QString dir = folder();
        Program program;
        program.start(dir);
        if (QTest::currentTestFailed())
            return;

        const CliRun added = add(dir, QStringLiteral("accanto"));
        QCOMPARE(added.code, 0);
        QCOMPARE(added.out, QByteArray()); // what it prints on its own
        QVERIFY2(!added.errText().contains(QStringLiteral("in uso")), qPrintable(added.errText()));

        // Read from the files and the program's journal, with a word that the program has the folder.
        const QString notice = QStringLiteral("(processo %1) tiene aperta la cartella").arg(program.pid());
        const CliRun shown = runCli(dir, {QStringLiteral("queue"), QStringLiteral("list")});
        QCOMPARE(shown.code, 0);
        QVERIFY(shown.outText().contains(QStringLiteral("accanto")));
        QVERIFY2(shown.errText().contains(notice), qPrintable(shown.errText()));
        const CliRun book = runCli(dir, {QStringLiteral("phonebook"), QStringLiteral("list")});
        QCOMPARE(book.code, 0);
        QVERIFY2(book.errText().contains(notice), qPrintable(book.errText()));
        // Changing commands other than queue add still leave the folder to the program.
        const QString id =
            runCli(dir, {QStringLiteral("queue"), QStringLiteral("list"), QStringLiteral("--json")})
                .jsonArray()
                .at(0)[u"id"]
                .toString();
        const CliRun removed = runCli(dir, {QStringLiteral("queue"), QStringLiteral("remove"), id});
        QCOMPARE(removed.code, 1);
        QVERIFY(removed.errText().contains(QStringLiteral("già in uso")));
        QCOMPARE(delivered(QStringLiteral("accanto")), 0); // queued, not sent: nobody asked

        program.stop();
        const CliRun quiet = runCli(dir, {QStringLiteral("queue"), QStringLiteral("list")});
        QVERIFY(!quiet.errText().contains(QStringLiteral("tiene aperta")));
        QCOMPARE(texts(dir), QStringList{QStringLiteral("accanto")});
        QCOMPARE(runCli(dir, {QStringLiteral("send")}).code, 0);
        QCOMPARE(runCli(dir, {QStringLiteral("send")}).code, 0);
        QCOMPARE(delivered(QStringLiteral("accanto")), 1);
        QCOMPARE(texts(dir), QStringList{});
    }

    // The tool's end of the channel is a module that the tool opens to hand messages over, QtNetwork
    // with it; a tool without its modules beside it says so and hands nothing over.
    void theChannelIsAModuleOfTheTool()
    {
        const QString dir = folder();
        Program program;
        program.start(dir);
        if (QTest::currentTestFailed())
            return;
        const QStringList add = {QStringLiteral("--dir"),
                                 dir,
                                 QStringLiteral("queue"),
                                 QStringLiteral("add"),
                                 QStringLiteral("--provider=Buono"),
                                 QStringLiteral("--to=Anna,39,347,1234567")};
        const LoaderTrace traced =
            LoaderTrace::run(QStringLiteral(BREVO_CLI), add + QStringList{QStringLiteral("modulo")});
        QCOMPARE(traced.code, 0);
        QVERIFY(traced.traced());
        QVERIFY2(traced.opened("brevomatrix-channel.so"), traced.about("brevomatrix-channel.so").constData());
        QVERIFY2(traced.neededOnlyBy("libQt6Network.so.6", "brevomatrix-channel.so"),
                 traced.about("libQt6Network.so.6").constData());

        const QString alone = m_work.filePath(QStringLiteral("solo"));
        QVERIFY(QDir().mkpath(alone));
        const QString copy = alone + QStringLiteral("/brevomatrix-cli");
        QVERIFY(QFile::copy(QStringLiteral(BREVO_CLI), copy));
        QProcess p;
        p.start(copy, add + QStringList{QStringLiteral("senza modulo")});
        QVERIFY(p.waitForFinished(30'000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(
            err.contains(QStringLiteral("Il programma aperto sulla cartella non ha accodato i messaggi: il "
                                        "modulo ")) &&
                err.contains(QStringLiteral("brevomatrix-channel.so non si può caricare: ")),
            qPrintable(err));
        program.stop();
        QCOMPARE(texts(dir), QStringList{QStringLiteral("modulo")});
    }

    // A program that does not answer (stopped here) gets nothing queued: the tool says so, and
    // what reaches the program after the tool gave up is not queued either, so that running the
    // tool again cannot queue the message twice.
    void programThatDoesNotAnswer()
    {
        const QString dir = folder();
        Program program;
        program.start(dir);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(add(dir, QStringLiteral("prima")).code, 0); // it is up and listening

        ::kill(pid_t(program.pid()), SIGSTOP);
        QElapsedTimer waited;
        waited.start();
        const CliRun late = add(dir, QStringLiteral("tardi"));
        QCOMPARE(late.code, 1);
        QVERIFY2(late.errText().contains(
                     QStringLiteral("non ha risposto in tempo: nessun messaggio è stato accodato")),
                 qPrintable(late.errText()));
        QVERIFY(waited.elapsed() < 19'000);
        ::kill(pid_t(program.pid()), SIGCONT);
        QCOMPARE(add(dir, QStringLiteral("tardi")).code, 0); // the script runs it again

        program.stop();
        QCOMPARE(texts(dir), (QStringList{QStringLiteral("prima"), QStringLiteral("tardi")}));
    }

    // Both ends speak to their own user only. A socket that another user put where the program's
    // would be (the temporary folder is shared) gets nothing, not even the request; the program's
    // own socket lets no other user connect.
    void onlyTheSameUser()
    {
        if (::getuid() != 0)
            QSKIP("acting as another user needs root");
        QTemporaryDir shared(QStringLiteral("/tmp/brevo-shared-XXXXXX"));
        QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
        const QByteArray tmp = qgetenv("TMPDIR");
        const auto restore = qScopeGuard([&] {
            if (tmp.isEmpty())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", tmp);
        });
        qputenv("TMPDIR", QFile::encodeName(shared.path()));
        const QString dir = folder();
        const QString socket = shared.filePath(instanceChannel::nome(dir));
        const QString received = shared.filePath(QStringLiteral("received"));
        const auto asNobody = [](const QString& script, const QStringList& args) {
            return QStringList{QStringLiteral("--reuid=65534"),
                               QStringLiteral("--regid=65534"),
                               QStringLiteral("--clear-groups"),
                               QStringLiteral("/usr/bin/python3"),
                               QStringLiteral("-c"),
                               script} +
                   args;
        };

        // It answers as the program would, and logs whatever reaches it.
        QProcess squatter;
        squatter.start(QStringLiteral("/usr/bin/setpriv"),
                       asNobody(QStringLiteral("import socket, sys\n"
                                               "s = socket.socket(socket.AF_UNIX)\n"
                                               "s.bind(sys.argv[1]); s.listen(4)\n"
                                               "open(sys.argv[2], 'wb').close()\n"
                                               "while True:\n"
                                               "    c, _ = s.accept()\n"
                                               "    data = c.recv(65536)\n"
                                               "    open(sys.argv[2], 'ab').write(data)\n"
                                               "    c.sendall(b'accodati 1\\n')\n"),
                                {socket, received}));
        QVERIFY(squatter.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(received), 10'000);
        {
            FolderLock held(dir); // as the program would hold it
            QVERIFY(held.acquisisci());
            const CliRun r = add(dir, QStringLiteral("rubato"));
            QCOMPARE(r.code, 1);
            QVERIFY2(r.errText().contains(QStringLiteral("appartiene a un altro utente")),
                     qPrintable(r.errText()));
        }
        squatter.kill();
        squatter.waitForFinished();
        QCOMPARE(testenv::readFile(received), QByteArray());
        QVERIFY(QFile::remove(socket));

        Program program;
        program.start(dir);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10'000);
        QProcess intruder;
        intruder.start(QStringLiteral("/usr/bin/setpriv"),
                       asNobody(QStringLiteral("import socket, sys\n"
                                               "s = socket.socket(socket.AF_UNIX)\n"
                                               "try:\n"
                                               "    s.connect(sys.argv[1])\n"
                                               "except PermissionError:\n"
                                               "    sys.exit(3)\n"
                                               "s.sendall(sys.argv[2].encode()); sys.exit(0)\n"),
                                {socket, QString::fromLatin1(instanceChannel::richiestaAccoda(
                                             {}, instanceChannel::adessoMs() + 10'000))}));
        QVERIFY(intruder.waitForFinished(10'000));
        QCOMPARE(intruder.exitCode(), 3);
        QCOMPARE(add(dir, QStringLiteral("proprio")).code, 0); // its own user still gets in
        program.stop();
        QCOMPARE(texts(dir), QStringList{QStringLiteral("proprio")});
    }
};

BREVO_TEST_MAIN(TestCliBeside)
#include "tst_cli_beside.moc"
