#include "Peers.h"
#include "common/RecordingPrompter.h"
#include "common/TestEnvironment.h"
#include "records/QueueStore.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/resource.h>

// Both programs crash (SIGABRT) with `ulimit -c unlimited` in the folder they work in, while the
// tool holds a password for a gateway that keeps it waiting: no core file may be left behind, and
// the process must have given up its core size before anything else.
class TestCoreDump : public QObject
{
    Q_OBJECT

    static constexpr const char* kPassword = "parola-segreta-del-test";
    QTemporaryDir m_dir;
    peers::FormServer m_form;

    // "Max core file size   SOFT   HARD   bytes" of /proc/PID/limits: the soft limit, as written.
    static QByteArray coreLimit(qint64 pid)
    {
        for (const QByteArray& line :
             testenv::readFile(QStringLiteral("/proc/%1/limits").arg(pid)).split('\n')) {
            if (line.startsWith("Max core file size"))
                return line.mid(int(qstrlen("Max core file size"))).simplified().split(' ').value(0);
        }
        return {};
    }

    // Whether the kernel would write a core named "core..." in the working folder of the process.
    static bool coresInWorkingFolder()
    {
        const QByteArray pattern =
            testenv::readFile(QStringLiteral("/proc/sys/kernel/core_pattern")).trimmed();
        return !pattern.isEmpty() && !pattern.startsWith('|') && !pattern.contains('/') &&
               pattern.startsWith("core");
    }

private Q_SLOTS:
    void initTestCase()
    {
        testenv::withoutProxy();
        rlimit hard{};
        ::getrlimit(RLIMIT_CORE, &hard);
        if (hard.rlim_max != RLIM_INFINITY)
            QSKIP("the hard core size limit here is not unlimited: ulimit -c unlimited is not possible");
        QVERIFY(m_form.start(m_dir.path()));
    }

    void abortLeavesNoCore_data()
    {
        QTest::addColumn<bool>("program");
        QTest::newRow("brevomatrix-cli send") << false;
#ifdef BREVO_PROGRAM
        QTest::newRow("brevomatrix") << true;
#endif
    }
    void abortLeavesNoCore()
    {
        QFETCH(bool, program);
        const QString dir = m_dir.filePath(program ? QStringLiteral("program") : QStringLiteral("cli"));
        QVERIFY(QDir().mkpath(dir));
        testenv::writeFile(
            dir + QStringLiteral("/settings.cfg"),
            "1.4\n[Muto]\n#mode=HTTPGET\n#address=127.0.0.1\n#port=" + QByteArray::number(m_form.port()) +
                "\n#page=silent\n#okstring=ok-sent\nnum=<natpref><numero>\n"
                "password=<password>\ntesto=<testo>\n");
        {
            RecordingPrompter prompter;
            QueueStore store(dir);
            CSMS m;
            m.orario = program ? 2'100'000'000 : 1; // the program is to sit idle, not deliver
            m.provider = "Muto";
            m.login = "mario";
            m.password = kPassword;
            m.destinatario.prefissoOp = "347";
            m.destinatario.numero = "1234567";
            m.testo = "attesa";
            store.AggiungiMessaggio(m);
            QVERIFY(store.SalvaCode(prompter));
        }

        QProcess p;
        p.setWorkingDirectory(dir);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A sanitizer build would otherwise keep its own dumps off, and hide what the program does.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":disable_coredump=0"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setChildProcessModifier([] {
            const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_CORE, &unlimited);
        });
        const qsizetype before = m_form.requests().size();
#ifdef BREVO_PROGRAM
        if (program)
            p.start(QStringLiteral(BREVO_PROGRAM), {});
        else
#endif
            p.start(QStringLiteral(BREVO_CLI), {QStringLiteral("send")});
        QVERIFY(p.waitForStarted());
        // Well past the start: the tool has the gateway waiting with the password in hand; the
        // program holds its folder.
        QDeadlineTimer deadline(20'000);
        const auto ready = [&] {
            return program ? QFile::exists(dir + QStringLiteral("/.brevomatrix.lock")) &&
                                 p.state() == QProcess::Running
                           : m_form.requests().size() > before;
        };
        while (!ready() && !deadline.hasExpired() && p.state() == QProcess::Running)
            QThread::msleep(10);
        QVERIFY2(ready(), p.readAllStandardError().constData());
        QThread::msleep(200);

        const QByteArray limit = coreLimit(p.processId());
        ::kill(pid_t(p.processId()), SIGABRT);
        QVERIFY(p.waitForFinished(20'000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);

        if (!coresInWorkingFolder())
            qInfo("core_pattern does not write into the working folder here: only the limit was checked");
        QStringList cores = QDir(dir).entryList({QStringLiteral("core*")}, QDir::Files);
        for (const QString& core : cores) {
            if (testenv::readFile(dir + u'/' + core).contains(kPassword))
                cores.replaceInStrings(core, core + QStringLiteral(" (holding the password)"));
        }
        QVERIFY2(cores.isEmpty(), qPrintable(cores.join(QStringLiteral(", "))));
        QCOMPARE(limit, QByteArray("0"));
    }
};

BREVO_TEST_MAIN(TestCoreDump)
#include "tst_coredump.moc"
