/*
 * Sends messages with CMailProvider through SendmailTransport to a real mail program, and compares
 * what an SMTP sink received with what was sent. Where the program has to fail or hang, a script
 * takes its place. Setup starts the sink, points the environment variable at its mail program and
 * then installs a transport; its destructor undoes the last two. Variable and transport belong to
 * the whole process, so a test that sets them without Setup clears them itself. Send answers 1 or
 * 0, and the tests look for the reason of a failure in motivoFallimento.
 */
#include "Peers.h"
#include "common/TestEnvironment.h"
#include "delivery/SendmailTransport.h"
#include "providers/CMailProvider.h"
#include "records/CSMS.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>

#include <QScopeGuard>

#include <atomic>
#include <csignal>
#include <thread>

// The mail sender through a real mail program: msmtp as sendmail, delivering to aiosmtpd.
class TestMailSend : public QObject
{
    Q_OBJECT

private:
    // Holds the programs that withoutProgram makes up. The tests with a sink use the directory of
    // their Setup instead.
    QTemporaryDir m_dir;

    // Limits chosen so that the expected parts can be counted by hand: at most 160 characters, no
    // splitting at blanks and no removal of leading blanks. A test that needs another limit
    // changes it afterwards.
    static CSMS message(const QByteArray& text, const QByteArray& subject = "Avviso")
    {
        CSMS m;
        m.destinatario.nome = "Anna";
        m.destinatario.prefissoInt = "39";
        m.destinatario.prefissoOp = "347";
        m.destinatario.numero = "1234567";
        m.testo = text;
        m.argomento = subject;
        m.caratteriMax = 160;
        m.spezzaSuSpazi = false;
        m.eliminaSpaziIniziali = false;
        m.nomeMittente = "Mario";
        return m;
    }

    static CMailProvider provider(const QByteArray& address = "<natpref><numero>@sms.example")
    {
        CMailProvider p;
        p.name = "Posta";
        p.address = address;
        return p;
    }

    // A sink of its own for one test, and the mail program installed for it.
    struct Setup
    {
        // Declared before the sink, so the directory is removed only after the sink has been
        // destroyed.
        QTemporaryDir dir;
        peers::SmtpSink sink;
        // reject holds the numbers of the mails to refuse, counted from 1; refuse holds recipient
        // addresses to turn down. If the sink does not start, neither the environment nor the
        // transport is touched.
        bool start(const QList<int>& reject = {}, const QStringList& refuse = {})
        {
            if (!sink.start(dir.path(), reject, refuse))
                return false;
            qputenv(SendmailTransport::kEnvironment, QFile::encodeName(sink.sendmail()));
            setMailTransport(std::make_shared<SendmailTransport>());
            return true;
        }
        ~Setup()
        {
            // Runs also when a failed check leaves the test early, so the next test does not
            // inherit this transport. The body comes before the members are destroyed: the
            // transport is taken away while the sink still exists.
            setMailTransport(nullptr);
            qunsetenv(SendmailTransport::kEnvironment);
        }
    };

private Q_SLOTS:
    // A 300-character message becomes two mails of 160 and 140 characters, each with the subject,
    // the single rendered recipient and the program as originator.
    void twoMails()
    {
        Setup s;
        QVERIFY(s.start());
        QByteArray text;
        for (int i = 0; i < 300; ++i)
            text += char('a' + i % 26);
        CMailProvider p = provider();
        CSMS m = message(text);
        QCOMPARE(p.Connect(), 1);
        QCOMPARE(p.Send(m, false, false), 1);
        const QList<QJsonObject> mails = s.sink.mails();
        // 300 characters with a limit of 160 make 160 + 140. The alphabet repeats every 26
        // letters, so the second part starts with "e" (160 % 26 = 4), and a lost or doubled
        // character at the cut would show.
        QCOMPARE(mails.size(), 2);
        QCOMPARE(mails[0][u"body"].toString().toLatin1(), text.left(160));
        QCOMPARE(mails[1][u"body"].toString().toLatin1(), text.mid(160));
        for (const QJsonObject& mail : mails) {
            QCOMPARE(mail[u"subject"].toString(), QStringLiteral("Avviso"));
            QCOMPARE(mail[u"to"].toString(), QStringLiteral("3471234567@sms.example"));
            // The envelope recipient, which decides where the mail goes, is checked apart from the
            // "To" header, which is only text in the mail.
            QCOMPARE(mail[u"rcpt_tos"].toArray(), QJsonArray{QStringLiteral("3471234567@sms.example")});
            QCOMPARE(mail[u"from"].toString(), QStringLiteral("\"BREVOMATRIX\" <" BREVO_CONTACT_ADDRESS ">"));
            QVERIFY(mail[u"content_type"].toString().contains(u"charset=windows-1252"));
        }
    }

    // Texts arrive byte for byte: accented letters, line breaks, trailing blanks, "=" and a line
    // that is a single dot; a long accented subject numbered per part.
    void textsArriveExactly()
    {
        Setup s;
        QVERIFY(s.start());
        // Well under 160 characters, so the one cut comes from the backslash. It separates the
        // parts and is not sent itself: the first mail ends in "fine " with its blank, the second
        // is "seconda parte".
        const QByteArray text = "Citt\xE0 \xE8 bella  \r\n.\r\na=b =3D\xFF\x80\tfine \\seconda parte";
        CMailProvider p = provider();
        CSMS m = message(
            text, "<subsms>/<nofsms> Perch\xE9 non vieni alla festa di stasera in piazza? Ci siamo tutti");
        QCOMPARE(p.Send(m, false, false), 1);
        const QList<QJsonObject> mails = s.sink.mails();
        QCOMPARE(mails.size(), 2);
        // toLatin1 gives the original bytes back because the sink reports each byte as the
        // character with the same number. 0x80 therefore has to come back as 0x80, and not as the
        // euro sign it is in Windows-1252.
        QCOMPARE(mails[0][u"body"].toString().toLatin1(),
                 QByteArray("Citt\xE0 \xE8 bella  \r\n.\r\na=b =3D\xFF\x80\tfine "));
        QCOMPARE(mails[1][u"body"].toString().toLatin1(), QByteArray("seconda parte"));
        // The placeholders are filled in for each mail, 1/2 in the first and 2/2 in the second.
        // The accented letter cannot stand raw in a plain mail header, so this also checks that
        // its encoding can be undone without loss.
        QCOMPARE(mails[0][u"subject"].toString().toLatin1(),
                 QByteArray("1/2 Perch\xE9 non vieni alla festa di stasera in piazza? Ci siamo tutti"));
        QCOMPARE(mails[1][u"subject"].toString().toLatin1().left(4), QByteArray("2/2 "));
    }

    // Neither the subject nor the rendered address can add a header or a recipient.
    void noInjection_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QByteArray>("subject");
        QTest::addColumn<bool>("sent");
        // Subject and address are treated differently. A subject with line breaks is still sent,
        // without the extra headers; an address that would bring in a header, a second recipient
        // or a named recipient stops the mail. The address that looks like an option is sent, as a
        // recipient.
        QTest::newRow("header in subject")
            << QByteArray("<numero>@sms.example")
            << QByteArray("Ciao\r\nBcc: spia@example\nCc: altro@example") << true;
        QTest::newRow("header in address")
            << QByteArray("<numero>@sms.example\r\nBcc: spia@example") << QByteArray("Ciao") << false;
        QTest::newRow("second recipient")
            << QByteArray("<numero>@sms.example,spia@example") << QByteArray("Ciao") << false;
        QTest::newRow("named recipient") << QByteArray("Spia <spia@example>") << QByteArray("Ciao") << false;
        QTest::newRow("option-like address")
            << QByteArray("-oQ/tmp/x@sms.example") << QByteArray("Ciao") << true;
    }
    void noInjection()
    {
        QFETCH(QByteArray, address);
        QFETCH(QByteArray, subject);
        QFETCH(bool, sent);
        Setup s;
        QVERIFY(s.start());
        CMailProvider p = provider(address);
        CSMS m = message("testo", subject);
        // sent serves as both expected numbers: the result of Send, and the count of mails at the
        // sink, 1 or 0.
        QCOMPARE(p.Send(m, false, false), int(sent));
        const QList<QJsonObject> mails = s.sink.mails();
        QCOMPARE(mails.size(), int(sent));
        if (!sent)
            return;
        QCOMPARE(mails[0][u"rcpt_tos"].toArray().size(), 1);
        QVERIFY(!mails[0][u"rcpt_tos"].toArray().at(0).toString().contains(u"spia"));
        const QString headers = mails[0][u"headers"].toString();
        // Looks for the names at the start of a header line only. The words may still occur inside
        // the subject, where they are harmless text.
        QVERIFY2(!headers.contains(u"\r\nBcc:") && !headers.contains(u"\r\nCc:"), qPrintable(headers));
    }

    // The server refuses the second mail: the first is out, Send fails, nothing after it is sent.
    void secondMailRefused()
    {
        Setup s;
        // Only mail number 2 is refused. The sink would take a third one, so a single mail at the
        // end shows that Send stopped after the refusal and did not go on to "tre".
        QVERIFY(s.start({2}));
        CMailProvider p = provider();
        CSMS m = message("uno\\due\\tre");
        QCOMPARE(p.Send(m, false, false), 0);
        const QList<QJsonObject> mails = s.sink.mails();
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails[0][u"body"].toString(), QStringLiteral("uno"));
    }

    // Without a mail program nothing is tried; an empty text needs no mail at all.
    void withoutProgram()
    {
        CMailProvider p = provider();
        CSMS m = message("ciao");
        // No transport at all is the first case; the loop below covers a transport whose program
        // cannot be run.
        setMailTransport(nullptr);
        QCOMPARE(p.Connect(), 0);
        QCOMPARE(p.Send(m, false, false), 0);

        const QString notExecutable = m_dir.filePath(QStringLiteral("sendmail.txt"));
        // The content is a working script, so the missing execute permission is the one thing
        // wrong with it.
        testenv::writeFile(notExecutable, "#!/bin/sh\nexit 0\n");
        const QList<std::pair<QString, QString>> programs{
            {m_dir.filePath(QStringLiteral("missing")), QStringLiteral("non esiste")},
            {notExecutable, QStringLiteral("non è eseguibile")},
            {m_dir.path(), QStringLiteral("non è un file")}};
        for (const auto& [program, reason] : programs) {
            qputenv(SendmailTransport::kEnvironment, QFile::encodeName(program));
            setMailTransport(std::make_shared<SendmailTransport>());
            QCOMPARE(p.Connect(), 0);
            QCOMPARE(p.Send(m, false, false), 0);
            // The reason must name the path as well, so that the user can see which setting to
            // correct.
            QVERIFY2(p.motivoFallimento.contains(reason) && p.motivoFallimento.contains(program),
                     qPrintable(p.motivoFallimento));
        }

        // A program that fails is a failed mail.
        const QString failing = m_dir.filePath(QStringLiteral("failing"));
        // Reads its whole input before it fails, so the failure seen is the exit status and not a
        // broken pipe while the mail is being written.
        testenv::writeFile(failing, "#!/bin/sh\ncat >/dev/null\nexit 75\n");
        QFile::setPermissions(failing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(SendmailTransport::kEnvironment, QFile::encodeName(failing));
        setMailTransport(std::make_shared<SendmailTransport>());
        // Connect succeeds because the file exists and can be executed; that the program fails
        // shows only when a mail is handed to it.
        QCOMPARE(p.Connect(), 1);
        QCOMPARE(p.Send(m, false, false), 0);
        CSMS empty = message("");
        // The failing program is still installed, so a result of 1 shows that it was not run for
        // an empty text.
        QCOMPARE(p.Send(empty, false, false), 1);
        setMailTransport(nullptr);
        qunsetenv(SendmailTransport::kEnvironment);
    }

    // A mail program that takes the mail and fails says why: its exit status with what it means,
    // and its own last words (a refused recipient, the server's refusal).
    void failuresSayWhy_data()
    {
        QTest::addColumn<QByteArray>("script"); // empty: msmtp to the sink
        QTest::addColumn<QStringList>("refuse");
        QTest::addColumn<QList<int>>("reject");
        QTest::addColumn<QStringList>("reason");
        // 75 is EX_TEMPFAIL in sysexits.h, the status for a temporary failure. The reason has to
        // give both its meaning and the line the script wrote to standard error.
        QTest::newRow("exit status") << QByteArray("cat >/dev/null\necho 'coda piena' >&2\nexit 75\n")
                                     << QStringList() << QList<int>()
                                     << QStringList{QStringLiteral("codice di uscita 75, errore temporaneo"),
                                                    QStringLiteral("coda piena")};
        // $$ is the pid of the script's own shell. A process killed by a signal has no exit status
        // of its own, so another wording is expected.
        QTest::newRow("killed by a signal") << QByteArray("cat >/dev/null\nkill -9 $$\n") << QStringList()
                                            << QList<int>() << QStringList{QStringLiteral("in modo anomalo")};
        // The refused address is the one the default template yields for the recipient in
        // message(); a change to either helper has to be carried over here.
        QTest::newRow("refused recipient")
            << QByteArray() << QStringList{QStringLiteral("3471234567@sms.example")} << QList<int>()
            << QStringList{QStringLiteral("codice di uscita 65"),
                           QStringLiteral("3471234567@sms.example not accepted by the server"),
                           QStringLiteral("550 5.1.1")};
        QTest::newRow("mail refused by the server")
            << QByteArray() << QStringList() << QList<int>{1}
            << QStringList{QStringLiteral("codice di uscita"), QStringLiteral("554 5.7.1")};
    }
    void failuresSayWhy()
    {
        QFETCH(QByteArray, script);
        QFETCH(QStringList, refuse);
        QFETCH(QList<int>, reject);
        QFETCH(QStringList, reason);
        Setup s;
        QVERIFY(s.start(reject, refuse));
        // Replaces the program and the transport that Setup installed. The destructor of Setup
        // clears these as well, so no extra clean-up is needed.
        if (!script.isEmpty()) {
            const QString program = s.dir.filePath(QStringLiteral("sendmail-fails"));
            testenv::writeFile(program, "#!/bin/sh\n" + script);
            QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv(SendmailTransport::kEnvironment, QFile::encodeName(program));
            setMailTransport(std::make_shared<SendmailTransport>());
        }
        CMailProvider p = provider();
        CSMS m = message("ciao");
        QCOMPARE(p.Send(m, false, false), 0);
        for (const QString& r : reason)
            QVERIFY2(p.motivoFallimento.contains(r), qPrintable(p.motivoFallimento));
        // Holds for the scripts too, which swallow the mail without passing it to the sink.
        QVERIFY(s.sink.mails().isEmpty());
    }

    // A mail program that never finishes is stopped after the bound, and a stop asked for from
    // another thread stops it at once: either way with everything it started.
    void hangingProgram_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("past the bound") << false;
        QTest::newRow("stopped from another thread") << true;
    }
    void hangingProgram()
    {
        QFETCH(bool, stop);
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("child.pid"));
        qputenv(SendmailTransport::kEnvironment,
                QFile::encodeName(peers::hangingSendmail(dir.path(), pidFile)));
        auto transport = std::make_shared<SendmailTransport>();
        // When the stop comes from the other thread, the bound is set to a minute, far beyond the
        // test, so that it cannot be what ended the program.
        transport->setTimeoutMs(stop ? 60'000 : 1500);
        setMailTransport(transport);
        QElapsedTimer clock;
        clock.start();
        std::atomic<qint64> stoppedAt{-1};
        std::thread stopper([&] {
            if (!stop)
                return;
            // The pid file shows that the mail program is running and has started its child. A
            // stop before that would not test whether the child goes too.
            peers::waitForFile(pidFile);
            stoppedAt = clock.elapsed();
            transport->interrompi();
        });
        CMailProvider p = provider();
        CSMS m = message("ciao");
        QCOMPARE(p.Send(m, false, false), 0);
        const qint64 ended = clock.elapsed();
        stopper.join();
        const qint64 child = peers::waitForFile(pidFile).trimmed().toLongLong();
        // Guards the calls below: to kill(), 0 or a negative pid means a whole group of processes,
        // which could include the test itself.
        QVERIFY(child > 0);
        if (stop) {
            qInfo("the hand-off ended %lld ms after the stop", ended - stoppedAt);
            // Counted from just before interrompi was called, not from the start of the send, so
            // the time the program took to come up does not matter.
            QVERIFY2(ended - stoppedAt < 1000, qPrintable(QString::number(ended - stoppedAt)));
            QVERIFY2(p.motivoFallimento.contains(QStringLiteral("interrotto")),
                     qPrintable(p.motivoFallimento));
        } else {
            qInfo("the hand-off ended %lld ms after it began (bound 1500 ms)", ended);
            // The lower limit shows that the program was given its full 1500 ms, the upper one
            // that ending it took little longer.
            QVERIFY2(ended >= 1500 && ended < 4000, qPrintable(QString::number(ended)));
            QVERIFY2(p.motivoFallimento.contains(QStringLiteral("non ha finito entro 1.5 secondi")),
                     qPrintable(p.motivoFallimento));
        }
        // The mail program's own child went with it. (Should it not have, it goes now, by its pid.)
        const auto cleanup = qScopeGuard([child] {
            if (peers::processAlive(child))
                ::kill(pid_t(child), SIGKILL);
        });
        // Asked repeatedly for up to a second, since a killed process may take a moment to
        // disappear from the process table.
        QTRY_VERIFY_WITH_TIMEOUT(!peers::processAlive(child), 1000);
        // Until the stop is lifted nothing more is handed over.
        if (stop) {
            // The stop outlasts the send it interrupted. A value returned by send is the reason of
            // a failure, so this hand-off is refused until riprendi is called.
            QVERIFY(transport->send({"a@sms.example", "s", "b"}).has_value());
            transport->riprendi();
        }
        setMailTransport(nullptr);
        qunsetenv(SendmailTransport::kEnvironment);
    }

    // A text that still holds characters to send but yields no mail is never called delivered.
    void noPart_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("subject");
        QTest::addColumn<int>("max");
        QTest::addColumn<bool>("countSubject");
        QTest::addColumn<QString>("reason");
        // The three rows reach "no part" by different ways: a limit of 0 leaves no room; a counted
        // subject of 6 characters uses up a limit of 6, and 6 - 6 = 0 are left for the text; two
        // backslashes are separators with nothing between them.
        QTest::newRow("maximum 0") << QByteArray("ciao") << QByteArray("Avviso") << 0 << false
                                   << QStringLiteral("lunghezza massima del messaggio è 0");
        QTest::newRow("subject takes it all")
            << QByteArray("ciao") << QByteArray("Avviso") << 6 << true << QStringLiteral("occupa 6 dei 6");
        QTest::newRow("only separators") << QByteArray("\\\\") << QByteArray("Avviso") << 160 << false
                                         << QStringLiteral("solo separatori");
    }
    void noPart()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, subject);
        QFETCH(int, max);
        QFETCH(bool, countSubject);
        QFETCH(QString, reason);
        Setup s;
        QVERIFY(s.start());
        CMailProvider p = provider();
        p.countSubjectLength = countSubject;
        CSMS m = message(text, subject);
        m.caratteriMax = max;
        // Unlike the empty text in withoutProgram, which gives 1, these texts are not empty, so
        // sending nothing has to count as a failure with a reason.
        QCOMPARE(p.Send(m, false, false), 0);
        QVERIFY2(p.motivoFallimento.contains(reason), qPrintable(p.motivoFallimento));
        QVERIFY(s.sink.mails().isEmpty());
    }

    // Which program is run: the environment first, then the configured path, then the default.
    void programChoice()
    {
        // Cleared first because the variable wins over the other two sources: a value from the
        // surrounding environment would hide both the default and the configured path.
        qunsetenv(SendmailTransport::kEnvironment);
        QCOMPARE(SendmailTransport().program(), QStringLiteral("/usr/sbin/sendmail"));
        QCOMPARE(SendmailTransport(QStringLiteral("/opt/mail/sendmail")).program(),
                 QStringLiteral("/opt/mail/sendmail"));
        qputenv(SendmailTransport::kEnvironment, "/usr/local/bin/fake");
        // Both sources are set here, so the result shows which one goes first. The path need not
        // exist, as program() is only asked for its choice.
        QCOMPARE(SendmailTransport(QStringLiteral("/opt/mail/sendmail")).program(),
                 QStringLiteral("/usr/local/bin/fake"));
        qunsetenv(SendmailTransport::kEnvironment);
    }
};

BREVO_TEST_MAIN(TestMailSend)
#include "tst_mailsend.moc"
