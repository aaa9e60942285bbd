/*
 * Drives the command-line tool on throwaway data folders and judges it by exit code, error text
 * and the JSON it lists. initTestCase sends and queues three messages once, and the table-driven
 * tests copy the two resulting files into a new folder, so that no row sees another's changes. The
 * delivery test builds its own message instead, because it needs a run that is still going. A
 * message is found by its text and then named to the tool by the id read from the list, so texts
 * must differ within a folder.
 */
#include "Peers.h"
#include "common/CliRunner.h"
#include "common/TestEnvironment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

// The queue managed by handle through the real tool, beside a delivery run and beside the running
// program, against the local form server.
class TestCliQueue : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    // One server for the whole class. It is declared after m_work, so it is destroyed before the
    // folder whose path it was started with.
    peers::FormServer m_form;
    QString m_fixture; // a pending, a failed and a sent message, made once
    // Incremented before use: the folders are data1, data2 and so on, and none is used twice.
    int m_n = 0;

    // Makes a new folder with three providers that share the server and differ in name and page.
    // The server must already be started, since its port goes into the settings.
    QString folder()
    {
        const QString dir = m_work.filePath(QStringLiteral("data%1").arg(++m_n));
        QDir().mkpath(dir);
        const QByteArray port = QByteArray::number(m_form.port());
        QByteArray cfg = "1.4\n";
        // Each entry is a section name and a page joined by "]": "Buono]ok" splits into "Buono"
        // and "ok", giving the lines [Buono] and #page=ok.
        for (const char* section : {"Buono]ok", "Cattivo]none", "Muto]silent"}) {
            const QList<QByteArray> nameAndPage = QByteArray(section).split(']');
            cfg += "[" + nameAndPage[0] + "]\n#mode=HTTPGET\n#address=127.0.0.1\n#port=" + port +
                   "\n#page=" + nameAndPage[1] +
                   "\n#okstring=ok-sent\nnum=<natpref><numero>\ntesto=<testo>\n";
        }
        testenv::writeFile(dir + QStringLiteral("/settings.cfg"), cfg);
        return dir;
    }
    static CliRun cli(const QString& dir, const QStringList& args) { return runCli(dir, args); }
    static QJsonArray list(const QString& dir, bool sent = false)
    {
        QStringList args{QStringLiteral("queue"), QStringLiteral("list"), QStringLiteral("--json")};
        if (sent)
            args << QStringLiteral("--sent");
        return cli(dir, args).jsonArray();
    }
    // The first message with this text, or an empty object when there is none; the callers rely on
    // the empty one to see that a message is gone.
    static QJsonObject byText(const QJsonArray& a, const QString& text)
    {
        for (const auto& v : a) {
            if (v.toObject()[u"testo"].toString() == text)
                return v.toObject();
        }
        return {};
    }
    static CliRun add(const QString& dir, const QString& provider, const QString& text)
    {
        return cli(dir, {QStringLiteral("queue"), QStringLiteral("add"), QStringLiteral("--provider"),
                         provider, QStringLiteral("--to"), QStringLiteral("Anna,39,347,1234567"), text});
    }
    // Counts the requests whose path has this text right after "testo=", adding each true as 1. It
    // matches a prefix, so "muto" would also count a request for "muto2": texts sent through the
    // shared server must not begin alike.
    int delivered(const QString& text) const
    {
        int n = 0;
        for (const QJsonObject& r : m_form.requests())
            n += r[u"path"].toString().contains(QStringLiteral("testo=") + text);
        return n;
    }
    // Every message of both lists, the handle included.
    static QJsonArray everything(const QString& dir)
    {
        // The queue first, then the sent messages. QJsonArray compares in order, so an equality
        // check on this result also catches messages that changed places.
        QJsonArray all = list(dir);
        for (const auto& v : list(dir, true))
            all.append(v);
        return all;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_form.start(m_work.path()));
        m_fixture = folder();
        // Each send below finds a single message waiting, so its exit code speaks for that message
        // alone: 0 for the delivered one, 1 for the failed one.
        QCOMPARE(add(m_fixture, QStringLiteral("Buono"), QStringLiteral("spedito")).code, 0);
        QCOMPARE(cli(m_fixture, {QStringLiteral("send")}).code, 0);
        QCOMPARE(add(m_fixture, QStringLiteral("Cattivo"), QStringLiteral("fallito")).code, 0);
        QCOMPARE(cli(m_fixture, {QStringLiteral("send")}).code, 1);
        // Queued after both runs and planned for 2037, so that it stays pending in the fixture.
        QCOMPARE(
            cli(m_fixture, {QStringLiteral("queue"), QStringLiteral("add"),
                            QStringLiteral("--provider=Buono"), QStringLiteral("--to=Anna,39,347,1234567"),
                            QStringLiteral("--at=2037-01-01 10:00"), QStringLiteral("attesa")})
                .code,
            0);
        // These are the numbers the table below uses for "stato": 2 failed, 1 pending; 0 is what
        // disable leaves.
        QCOMPARE(byText(list(m_fixture), QStringLiteral("fallito"))[u"stato"].toInt(), 2);
        QCOMPARE(byText(list(m_fixture), QStringLiteral("attesa"))[u"stato"].toInt(), 1);
        QCOMPARE(list(m_fixture, true).size(), 1);
    }

    // Each command on each kind of message; the other messages keep their contents and handles.
    void management_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text"); // the message named: "attesa", "fallito" or "spedito"
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("state"); // afterwards; -1 gone, -2 as it was
        QTest::addColumn<QString>("refusal");
        const QString sent = QStringLiteral("il messaggio è già stato spedito");
        const QString notFailed = QStringLiteral("il messaggio non è fallito");
        const struct
        {
            const char* command;
            int pending, failed, sent;
        } rows[] = {
            {"remove", -1, -1, -1},
            {"retry", -2, 1, -2},
            {"enable", 1, 1, -2},
            {"disable", 0, 0, -2},
        };
        // Four commands on three messages make twelve rows. For example, retry has -2, 1, -2:
        // refused on "attesa", back to state 1 on "fallito", refused on "spedito".
        for (const auto& r : rows) {
            for (const auto& [text, state] : {std::pair{"attesa", r.pending}, std::pair{"fallito", r.failed},
                                              std::pair{"spedito", r.sent}}) {
                const bool refused = state == -2;
                // The reason depends on the message, not on the command: a refusal on "spedito" is
                // always the sent one, and the only other refusal in the table is retry on
                // "attesa", which has not failed.
                const QString why = !refused ? QString() : QByteArray(text) == "spedito" ? sent : notFailed;
                QTest::addRow("%s %s", r.command, text)
                    << QString::fromLatin1(r.command) << QString::fromLatin1(text) << (refused ? 1 : 0)
                    << state << why;
            }
        }
    }
    void management()
    {
        QFETCH(QString, command);
        QFETCH(QString, text);
        QFETCH(int, code);
        QFETCH(int, state);
        QFETCH(QString, refusal);
        const QString dir = folder();
        // Both files are copied, since the row may name a message of either list.
        for (const QString& f : {QStringLiteral("codaSMS.dat"), QStringLiteral("sentSMS.dat")})
            QVERIFY(QFile::copy(m_fixture + u'/' + f, dir + u'/' + f));
        const QJsonArray before = everything(dir);
        const QJsonObject named = byText(before, text);
        const QString id = named[u"id"].toString();
        QVERIFY(!id.isEmpty());
        // Kept as bytes because a refused command must leave the queue file identical, which equal
        // JSON lists alone would not prove.
        const QByteArray pendingBytes = testenv::readFile(dir + QStringLiteral("/codaSMS.dat"));

        // A retry plans the message for now: at least a second after it was queued, so that its
        // time, and its handle, change (a fast run is still within the fixture's second).
        if (command == QLatin1String("retry") && code == 0)
            QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > named[u"orario"].toInteger(), 2000);
        const CliRun r = cli(dir, {QStringLiteral("queue"), command, id});
        QCOMPARE(r.code, code);
        const QJsonArray after = everything(dir);
        if (code != 0) {
            QVERIFY2(r.errText().contains(id + QStringLiteral(": ") + refusal), qPrintable(r.errText()));
            QCOMPARE(after, before);
            QCOMPARE(testenv::readFile(dir + QStringLiteral("/codaSMS.dat")), pendingBytes);
            return;
        }
        // The others are untouched, their handles too.
        QJsonArray others, othersAfter;
        // The named message is left out of both lists, and what remains must match in contents,
        // ids and order.
        for (const auto& v : before) {
            if (v.toObject()[u"testo"].toString() != text)
                others.append(v);
        }
        for (const auto& v : after) {
            if (v.toObject()[u"testo"].toString() != text)
                othersAfter.append(v);
        }
        QCOMPARE(othersAfter, others);
        const QJsonObject now = byText(after, text);
        if (state == -1) {
            QVERIFY(now.isEmpty());
            // Exactly one message fewer, so a removal that took a second one with it fails here.
            QCOMPARE(after.size(), before.size() - 1);
            return;
        }
        QCOMPARE(now[u"stato"].toInt(), state);
        if (command == QLatin1String("retry")) {
            // Planned now: a new time, so a new handle, told on stdout.
            QVERIFY(now[u"orario"].toInteger() > named[u"orario"].toInteger());
            // One line with the old id, a space and the new id, so that a caller can go on
            // following the message.
            QCOMPARE(r.outText(), id + u' ' + now[u"id"].toString() + u'\n');
        } else {
            QCOMPARE(now[u"id"].toString(), id); // the state is not part of the handle
            QCOMPARE(r.out, QByteArray());
        }
    }

    // All or nothing: one unknown handle among good ones changes nothing and is named.
    void unknownHandleChangesNothing_data()
    {
        QTest::addColumn<QString>("command");
        for (const char* c : {"remove", "retry", "enable", "disable"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void unknownHandleChangesNothing()
    {
        QFETCH(QString, command);
        const QString dir = folder();
        for (const QString& f : {QStringLiteral("codaSMS.dat"), QStringLiteral("sentSMS.dat")})
            QVERIFY(QFile::copy(m_fixture + u'/' + f, dir + u'/' + f));
        const QJsonArray before = everything(dir);
        // All four commands accept the failed message, as the table above shows, so the refusal
        // can only come from the unknown id beside it.
        const QString failed = byText(before, QStringLiteral("fallito"))[u"id"].toString();
        const CliRun r =
            cli(dir, {QStringLiteral("queue"), command, failed, QStringLiteral("0123456789abcdef")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.errText().contains(
                     QStringLiteral("0123456789abcdef: nessun messaggio con questo identificativo")),
                 qPrintable(r.errText()));
        // The good id must not appear among the errors, or the user could not tell which one was
        // wrong.
        QVERIFY(!r.errText().contains(failed));
        QCOMPARE(everything(dir), before);
        // A missing argument ends with 2, distinct from the 1 of a command that was understood and
        // refused.
        QCOMPARE(cli(dir, {QStringLiteral("queue"), command}).code, 2); // no handle at all
    }

    // While a run delivers a message, the folder is the run's: no command changes the message,
    // listing says the run may hold newer data, and the message keeps its handle afterwards.
    void messageInDelivery()
    {
        const QString dir = folder();
        QCOMPARE(add(dir, QStringLiteral("Muto"), QStringLiteral("muto")).code, 0);
        const QString id = byText(list(dir), QStringLiteral("muto"))[u"id"].toString();
        QProcess send;
        // Started as a separate process because it must still be running while the other commands
        // are tried. If a check fails before the signal, the QProcess destructor kills it.
        send.start(QStringLiteral(BREVO_CLI), {QStringLiteral("--dir"), dir, QStringLiteral("send"),
                                               QStringLiteral("--part-timeout=30")});
        QVERIFY(send.waitForStarted());
        // The request at the server proves that the run has the message in hand. Without this wait
        // the commands below could reach the folder before the run does.
        QTRY_VERIFY_WITH_TIMEOUT(delivered(QStringLiteral("muto")) == 1, 15'000);
        for (const char* command : {"remove", "retry", "enable", "disable"}) {
            const CliRun r = cli(dir, {QStringLiteral("queue"), QString::fromLatin1(command), id});
            QCOMPARE(r.code, 1);
            QVERIFY2(r.errText().contains(QStringLiteral("già in uso")), qPrintable(r.errText()));
        }
        // Reading is not refused during a run: the exit code stays 0 and the warning, with the
        // run's process id, goes to the error output.
        const CliRun shown = cli(dir, {QStringLiteral("queue"), QStringLiteral("list")});
        QCOMPARE(shown.code, 0);
        QVERIFY2(shown.errText().contains(
                     QStringLiteral("(processo %1) tiene aperta la cartella").arg(send.processId())),
                 qPrintable(shown.errText()));
        ::kill(pid_t(send.processId()), SIGTERM); // stops in order, the message left in the queue
        QVERIFY(send.waitForFinished(20'000));
        const CliRun quiet = cli(dir, {QStringLiteral("queue"), QStringLiteral("list")});
        QVERIFY(!quiet.errText().contains(QStringLiteral("tiene aperta")));
        // The interrupted message is still in the queue under the id read before the run, so the
        // same id can remove it now that the folder is free.
        QCOMPARE(byText(list(dir), QStringLiteral("muto"))[u"id"].toString(), id);
        QCOMPARE(cli(dir, {QStringLiteral("queue"), QStringLiteral("remove"), id}).code, 0);
        QCOMPARE(list(dir).size(), 0);
    }
};

// The Q_OBJECT class is defined in a .cpp, so the moc output has to be included here, after the
// class, for its meta-object to be compiled.
BREVO_TEST_MAIN(TestCliQueue)
#include "tst_cli_queue.moc"
