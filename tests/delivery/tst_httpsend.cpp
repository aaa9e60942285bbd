#include "Peers.h"
#include "common/RecordingPrompter.h"
#include "common/TestEnvironment.h"
#include "delivery/CurlHttpClient.h"
#include "delivery/CurlLibrary.h"
#include "providers/CHttpProvider.h"
#include "records/CSMS.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <thread>

// The HTTP sender against real gateways: Kannel for GET, the form/fault server for POST, faults,
// debug dumps and https.
class TestHttpSend : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    peers::FormServer m_form;
    peers::Kannel m_kannel;
    mutable RecordingPrompter m_prompter; // every sender of a test shows its boxes here
    std::shared_ptr<CurlHttpClient> m_client;

    static CSMS message(const QByteArray& text, const QByteArray& subject = {}, int max = 160)
    {
        CSMS m;
        m.destinatario.nome = "Anna";
        m.destinatario.prefissoInt = "39";
        m.destinatario.prefissoOp = "347";
        m.destinatario.numero = "1234567";
        m.testo = text;
        m.argomento = subject;
        m.caratteriMax = max;
        m.nomeMittente = "Mario Rossi";
        m.login = peers::Kannel::kUser;
        m.password = peers::Kannel::kPassword;
        m.provider = "Locale";
        return m;
    }

    CHttpProvider kannelProvider() const
    {
        CHttpProvider p = m_kannel.provider();
        p.prompter = &m_prompter;
        return p;
    }

    CHttpProvider formProvider(int mode, const QByteArray& page, const QByteArray& okString = "ok-sent") const
    {
        CHttpProvider p;
        p.prompter = &m_prompter;
        p.name = "Modulo";
        p.mode = mode;
        p.address = "127.0.0.1";
        p.port = m_form.port();
        p.page = page;
        p.okString = okString;
        p.charsMode = 2;
        p.reference = "http://gw.example/form.html";
        p.fields = {{"num", "<natpref><numero>"}, {"testo", "<testo>"}, {"from", "<mittente>"}};
        return p;
    }

    QStringList formPaths(qsizetype from) const
    {
        QStringList out;
        const QList<QJsonObject> seen = m_form.requests();
        for (qsizetype i = from; i < seen.size(); ++i) {
            if (!seen[i].contains(u"bytes_sent"))
                out << seen[i][u"path"].toString();
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        testenv::withoutProxy();
        QVERIFY(m_dir.isValid());
        // Debug dumps of this test stay in its own folder.
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("tmp"))));
        qputenv("TMPDIR", QFile::encodeName(m_dir.filePath(QStringLiteral("tmp"))));
        QVERIFY(m_form.start(m_dir.path()));
        QVERIFY2(m_kannel.start(m_dir.path()), "Kannel did not come up");
        CurlHttpClient::Limits limits;
        limits.connectTimeoutMs = 2000;
        limits.lowSpeedSeconds = 3;
        limits.maxRedirects = 5;
        m_client = std::make_shared<CurlHttpClient>(limits);
        setHttpClient(m_client);
    }
    void cleanupTestCase()
    {
        setHttpClient(nullptr);
        m_kannel.stop();
    }
    void init() { m_prompter.clear(); }

    // Kannel's fake SMS centre receives exactly the SMS texts, in order: numbered subjects, accented
    // letters, the sender's name with its space.
    void kannel_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QStringList>("sms");
        QTest::newRow("one part") << QByteArray("ciao \xE8 tardi, a&b=c+d%") << 160
                                  << QStringList{QStringLiteral("1/1 ciao è tardi, a&b=c+d%")};
        QTest::newRow("two parts") << QByteArray("abcdefghijKLMN\xC4\xDC") << 14
                                   << QStringList{QStringLiteral("1/2 abcdefghij"),
                                                  QStringLiteral("2/2 KLMNÄÜ")};
        QTest::newRow("five parts") << QByteArray("uno\\due\xE0\\tre\xF9\\quattro\\\\cinque \xEC\xF2") << 160
                                    << QStringList{QStringLiteral("1/5 uno"), QStringLiteral("2/5 dueà"),
                                                   QStringLiteral("3/5 treù"), QStringLiteral("4/5 quattro"),
                                                   QStringLiteral("5/5 cinque ìò")};
    }
    void kannel()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, max);
        QFETCH(QStringList, sms);
        const qsizetype before = m_kannel.received().size();
        CHttpProvider p = kannelProvider();
        CSMS m = message(text, "<subsms>/<nofsms> ", max);
        QCOMPARE(p.Send(m, false, false), 1);
        QStringList expected;
        for (const QString& s : sms)
            expected << QStringLiteral("<Mario Rossi 3471234567 text %1>").arg(s);
        const QStringList got = m_kannel.waitForReceived(int(before + sms.size())).mid(before);
        QCOMPARE(got, expected);
        QVERIFY(m_prompter.boxes().isEmpty());
    }

    // A message taken up after a kill goes on from the first part not recorded as delivered, with
    // the numbering and the count of the whole message; a message that no longer cuts into the
    // recorded count starts again from its first part.
    void resumesAtTheFirstUndeliveredPart_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QStringList>("sms");
        QTest::addColumn<QList<int>>("told");
        QTest::newRow("from part 2") << 2 << 5
                                     << QStringList{QStringLiteral("2/5 dueà"), QStringLiteral("3/5 treù"),
                                                    QStringLiteral("4/5 quattro"),
                                                    QStringLiteral("5/5 cinque")}
                                     << QList<int>{2, 3, 4, 5};
        QTest::newRow("every part was out") << 6 << 5 << QStringList{} << QList<int>{};
        QTest::newRow("another count")
            << 2 << 4
            << QStringList{QStringLiteral("1/5 uno"), QStringLiteral("2/5 dueà"), QStringLiteral("3/5 treù"),
                           QStringLiteral("4/5 quattro"), QStringLiteral("5/5 cinque")}
            << QList<int>{1, 2, 3, 4, 5};
    }
    void resumesAtTheFirstUndeliveredPart()
    {
        QFETCH(int, first);
        QFETCH(int, expected);
        QFETCH(QStringList, sms);
        QFETCH(QList<int>, told);
        const qsizetype before = m_kannel.received().size();
        CHttpProvider p = kannelProvider();
        p.primaParte = first;
        p.partiAttese = expected;
        QList<int> parts;
        p.parteConsegnata = [&](int k, int n) {
            QCOMPARE(n, 5);
            parts << k;
        };
        CSMS m = message("uno\\due\xE0\\tre\xF9\\quattro\\cinque", "<subsms>/<nofsms> ", 160);
        QCOMPARE(p.Send(m, false, false), 1);
        QCOMPARE(parts, told);
        QStringList expectedSms;
        for (const QString& x : sms)
            expectedSms << QStringLiteral("<Mario Rossi 3471234567 text %1>").arg(x);
        QCOMPARE(m_kannel.waitForReceived(int(before + sms.size())).mid(before), expectedSms);
    }

    // A refused login is a reply without the success text: not delivered, and no box.
    void kannelWrongPassword()
    {
        const qsizetype before = m_kannel.received().size();
        CHttpProvider p = kannelProvider();
        CSMS m = message("ciao");
        m.password = "sbagliata";
        QCOMPARE(p.Send(m, false, false), 0);
        QVERIFY(m_prompter.boxes().isEmpty());
        QCOMPARE(m_kannel.received().size(), before);
    }

    // POST: the body as rendered, the form content type and the referrer; the reply judged by the
    // success text line by line.
    void post_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("okString");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<int>("sent");
        QTest::newRow("success") << QByteArray("ok") << QByteArray("ok-sent") << false << 1;
        QTest::newRow("no leading slash") << QByteArray("/ok") << QByteArray("ok-sent") << false << 1;
        // The gateway stalls after line 10: only a reader that stops at the success text is done.
        QTest::newRow("success on line 10") << QByteArray("ok10") << QByteArray("ok-sent") << false << 1;
        QTest::newRow("no success text") << QByteArray("none") << QByteArray("ok-sent") << false << 0;
        QTest::newRow("case matters") << QByteArray("ok") << QByteArray("OK-SENT") << false << 0;
        QTest::newRow("no okstring") << QByteArray("ok") << QByteArray() << false << 0;
        QTest::newRow("no okstring, debug") << QByteArray("ok") << QByteArray() << true << 1;
        QTest::newRow("debug, no success") << QByteArray("none") << QByteArray("ok-sent") << true << 0;
        QTest::newRow("100 MB reply, success first")
            << QByteArray("big") << QByteArray("ok-sent") << false << 1;
    }
    void post()
    {
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, okString);
        QFETCH(bool, debug);
        QFETCH(int, sent);
        const qsizetype before = m_form.requests().size();
        CHttpProvider p = formProvider(3, page, okString);
        CSMS m = message("ciao \xE8 tardi", "<subsms>/<nofsms> ");
        m.nomeMittente = "Mario";
        QCOMPARE(p.Send(m, false, debug), sent);
        QVERIFY(m_prompter.boxes().isEmpty());
        const QJsonObject r = m_form.requests().at(before);
        QCOMPARE(r[u"method"].toString(), QStringLiteral("POST"));
        QCOMPARE(r[u"path"].toString().toLatin1(), '/' + (page.startsWith('/') ? page.mid(1) : page));
        QCOMPARE(r[u"body"].toString().toLatin1(), "num=3471234567&testo=1%2F1+ciao+e+tardi&from=Mario");
        QCOMPARE(r[u"headers"][u"content-type"].toString(),
                 QStringLiteral("application/x-www-form-urlencoded"));
        QCOMPARE(r[u"headers"][u"referer"].toString(), QStringLiteral("http://gw.example/form.html"));
    }

    // A part that is not delivered ends the message: the parts before it went out, none after it.
    void stopsAtFailedPart()
    {
        const qsizetype before = m_form.requests().size();
        CHttpProvider p = formProvider(1, "p<subsms>");
        CSMS m = message("uno\\due\\tre");
        QCOMPARE(p.Send(m, false, false), 0);
        QCOMPARE(formPaths(before),
                 (QStringList{QStringLiteral("/p1?num=3471234567&testo=uno&from=Mario%20Rossi"),
                              QStringLiteral("/p2?num=3471234567&testo=due&from=Mario%20Rossi")}));
    }

    // A text that still holds characters to send but yields no part, or not all of them, is never
    // called delivered: Send fails before the first request, with the reason, and no box.
    void noPart_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("subject");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("reason");
        QTest::newRow("maximum equal to the subject") << QByteArray("ciao") << QByteArray("Avviso: ") << 8
                                                      << QStringLiteral("occupa 8 dei 8 caratteri");
        QTest::newRow("maximum 0 (#chars=abc)") << QByteArray("ciao") << QByteArray() << 0
                                                << QStringLiteral("lunghezza massima del messaggio è 0");
        QTest::newRow("negative maximum") << QByteArray("ciao") << QByteArray() << -3
                                          << QStringLiteral("lunghezza massima del messaggio è -3");
        QTest::newRow("only separators")
            << QByteArray("\\\\\\") << QByteArray() << 160 << QStringLiteral("solo separatori");
        QTest::newRow("separators and leading blanks")
            << QByteArray("\\ \\  ") << QByteArray() << 160 << QStringLiteral("solo separatori");
        // Parts 1 to 9 have one character of room, part 10 none: the last letter would be dropped.
        QTest::newRow("no room from part 10 on")
            << QByteArray("abcdefghij") << QByteArray("<subsms>") << 2 << QStringLiteral("parte 10 occupa 2");
    }
    void noPart()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, subject);
        QFETCH(int, max);
        QFETCH(QString, reason);
        const qsizetype before = m_form.requests().size();
        for (const int mode : {1, 3}) {
            CHttpProvider p = formProvider(mode, "ok");
            CSMS m = message(text, subject, max);
            QCOMPARE(p.Send(m, false, false), 0);
            QVERIFY2(p.motivoFallimento.contains(reason), qPrintable(p.motivoFallimento));
        }
        QCOMPARE(m_form.requests().size(), before);
        QVERIFY(m_prompter.boxes().isEmpty());
    }

    // An error status fails the part even when the page carries the success text; the reason
    // names the status. No box: like a reply without the success text.
    void httpStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("sent");
        QTest::newRow("200") << 200 << 1;
        QTest::newRow("202") << 202 << 1;
        QTest::newRow("299") << 299 << 1;
        QTest::newRow("400") << 400 << 0;
        QTest::newRow("403") << 403 << 0;
        QTest::newRow("404") << 404 << 0;
        QTest::newRow("500") << 500 << 0;
        QTest::newRow("503") << 503 << 0;
    }
    void httpStatus()
    {
        QFETCH(int, status);
        QFETCH(int, sent);
        for (const bool debug : {false, true}) {
            for (const int mode : {1, 3}) {
                CHttpProvider p = formProvider(mode, "status-" + QByteArray::number(status));
                CSMS m = message("ciao");
                QCOMPARE(p.Send(m, false, debug), sent);
                QCOMPARE(m_client->lastStatus(), status);
                if (!sent)
                    QVERIFY2(p.motivoFallimento.contains(QStringLiteral("stato HTTP %1").arg(status)),
                             qPrintable(p.motivoFallimento));
            }
        }
        QVERIFY(m_prompter.boxes().isEmpty());
    }

    // A stop asked for from another thread ends the part in flight at once, without a box; the
    // pause between parts is cut short too, and the parts after it are not sent.
    void interrupted_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("requests"); // that reached the gateway
        QTest::newRow("silent gateway") << QByteArray("silent") << 0 << 1;
        QTest::newRow("dripping gateway") << QByteArray("drip") << 0 << 1;
        QTest::newRow("pause between parts") << QByteArray("ok") << 60'000 << 1;
    }
    void interrupted()
    {
        QFETCH(QByteArray, page);
        QFETCH(int, delay);
        QFETCH(int, requests);
        const qsizetype before = m_form.requests().size();
        CHttpProvider p = formProvider(1, page);
        p.delay = delay;
        CSMS m = message("uno\\due");
        QElapsedTimer clock;
        clock.start();
        std::atomic<qint64> stoppedAt{-1};
        std::thread stopper([&] {
            QThread::msleep(400);
            stoppedAt = clock.elapsed();
            m_client->interrompi();
        });
        QCOMPARE(p.Send(m, false, false), 0);
        const qint64 ms = clock.elapsed() - stoppedAt;
        stopper.join();
        qInfo("%s: Send returned %lld ms after the stop", page.constData(), ms);
        QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
        QVERIFY(p.motivoFallimento.contains(QStringLiteral("interrott")));
        QVERIFY(m_prompter.boxes().isEmpty());
        // Until the stop is lifted, nothing more goes out.
        CHttpProvider ok = formProvider(1, "ok");
        CSMS next = message("tre");
        QCOMPARE(ok.Send(next, false, false), 0);
        QCOMPARE(m_form.requests().size(), before + requests);
        m_client->riprendi();
        QCOMPARE(ok.Send(next, false, false), 1);
    }

    // Errors reach the user in a stop box titled "Errore", unless the silent flag is set; a POST
    // that cannot reach its server says so in Italian, everything else in libcurl's words.
    void errors_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("page"); // empty: nobody listens on the port
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("box"); // empty: libcurl's text
        QTest::newRow("POST refused")
            << 3 << QByteArray() << false << QStringLiteral("Impossibile stabilire una connessione");
        QTest::newRow("GET refused") << 1 << QByteArray() << false << QString();
        QTest::newRow("POST reset") << 3 << QByteArray("reset") << false << QString();
        QTest::newRow("GET silent gateway") << 1 << QByteArray("silent") << false << QString();
        QTest::newRow("POST redirect loop") << 3 << QByteArray("loop") << false << QString();
        QTest::newRow("silent flag, refused") << 3 << QByteArray() << true << QString();
        QTest::newRow("silent flag, slow") << 1 << QByteArray("slow?every=1500") << true << QString();
    }
    void errors()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, page);
        QFETCH(bool, silent);
        QFETCH(QString, box);
        CHttpProvider p = formProvider(mode, page.isEmpty() ? QByteArray("ok") : page);
        if (page.isEmpty())
            p.port = peers::freePort();
        CSMS m = message("ciao");
        QElapsedTimer t;
        t.start();
        QCOMPARE(p.Send(m, silent, false), 0);
        QVERIFY(t.elapsed() < 10'000);
        const QList<RecordingPrompter::Box> boxes = m_prompter.boxes();
        if (silent) {
            QVERIFY(boxes.isEmpty());
            return;
        }
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].caption, QStringLiteral("Errore"));
        QCOMPARE(boxes[0].icon, Prompter::Icon::Stop);
        QCOMPARE(boxes[0].buttons, Prompter::Buttons::Ok);
        if (!box.isEmpty()) {
            QCOMPARE(boxes[0].text, box);
        } else {
            QVERIFY(!boxes[0].text.isEmpty());
            QVERIFY(boxes[0].text != QStringLiteral("Impossibile stabilire una connessione"));
        }
    }

    // The pause follows every part of a message of several parts, the last one too; one part: none.
    void delay()
    {
        CHttpProvider p = formProvider(1, "ok");
        p.delay = 300;
        CSMS three = message("uno\\due\\tre");
        QElapsedTimer t;
        t.start();
        QCOMPARE(p.Send(three, false, false), 1);
        QVERIFY2(t.elapsed() >= 900, qPrintable(QString::number(t.elapsed())));

        p.delay = 5000;
        CSMS one = message("uno");
        t.restart();
        QCOMPARE(p.Send(one, false, false), 1);
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
    }

    // Debug mode dumps every line of every reply, LF after each, to the temporary folder; the
    // provider's name cannot lead the file anywhere else, and a dump that cannot be written does
    // not change the verdict.
    void debugDump()
    {
        QTemporaryDir outer;
        const QString tmp = outer.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(tmp));
        qputenv("TMPDIR", QFile::encodeName(tmp));
        CHttpProvider p = formProvider(1, "ok-crlf");
        CSMS m = message("uno\\due");
        m.provider = "../su/..\\Gestore 1";
        QCOMPARE(p.Send(m, false, true), 1);

        const QStringList files = QDir(tmp).entryList(QDir::Files);
        QVERIFY2(!files.isEmpty() && files.size() <= 2, qPrintable(files.join(u' ')));
        for (const QString& f : files) {
            QVERIFY2(
                QRegularExpression(QStringLiteral("^___su____Gestore_1\\d+\\.html$")).match(f).hasMatch(),
                qPrintable(f));
            QCOMPARE(testenv::readFile(tmp + u'/' + f), QByteArray("first\r\nstato: ok-sent\r\n"));
            QCOMPARE(QFile::permissions(tmp + u'/' + f) & (QFile::ReadOther | QFile::ReadGroup),
                     QFile::Permissions());
        }
        QCOMPARE(QDir(outer.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("tmp")});

        qputenv("TMPDIR", QFile::encodeName(outer.filePath(QStringLiteral("missing"))));
        QCOMPARE(p.Send(m, false, true), 1);
        p.page = "none";
        QCOMPARE(p.Send(m, false, true), 0);
        qputenv("TMPDIR", QFile::encodeName(m_dir.filePath(QStringLiteral("tmp"))));
        QVERIFY(m_prompter.boxes().isEmpty());
    }

    // https: the same request over TLS, checked against the trusted CAs.
    void https()
    {
        QTemporaryDir dir;
        peers::TestCa ca;
        QVERIFY(ca.make(dir.path()));
        peers::FormServer tlsServer;
        QVERIFY(tlsServer.start(dir.path(), &ca));
        CHttpProvider get = formProvider(1, "ok");
        get.tls = true;
        get.port = tlsServer.port();
        CHttpProvider post = get;
        post.mode = 3;
        CSMS m = message("ciao");

        // The system's store does not know the test CA: the certificate is refused, in a box.
        QCOMPARE(get.Send(m, false, false), 0);
        QCOMPARE(m_prompter.boxes().size(), 1);
        QVERIFY(tlsServer.requests().isEmpty());

        auto trusting = std::make_shared<CurlHttpClient>();
        trusting->setCaFile(ca.caFile);
        setHttpClient(trusting);
        const int viaGet = get.Send(m, false, false);
        const int viaPost = post.Send(m, false, false);
        setHttpClient(m_client);
        QCOMPARE(viaGet, 1);
        QCOMPARE(viaPost, 1);
        const QList<QJsonObject> seen = tlsServer.requests();
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0][u"path"].toString(),
                 QStringLiteral("/ok?num=3471234567&testo=ciao&from=Mario%20Rossi"));
        QCOMPARE(seen[1][u"body"].toString(), QStringLiteral("num=3471234567&testo=ciao&from=Mario Rossi"));
    }

    // Nothing to send, nothing that can send, or a mode that is not HTTP.
    void nothingSent()
    {
        const qsizetype before = m_form.requests().size();
        CHttpProvider p = formProvider(3, "ok");
        CSMS empty = message("");
        QCOMPARE(p.Send(empty, false, false), 1);

        CSMS m = message("ciao");
        p.mode = 2;
        QCOMPARE(p.Send(m, false, false), 0);
        p.mode = 3;
        setHttpClient(nullptr);
        QCOMPARE(p.Connect(), 0);
        QCOMPARE(p.Send(m, false, false), 0);
        // A session whose libcurl is not installed: the report says so, after the usual sentence.
        setHttpClient(std::make_shared<CurlHttpClient>(CurlHttpClient::Limits{}, []() -> const CurlLibrary& {
            static const CurlLibrary missing("libcurl-assente.so.4");
            return missing;
        }));
        QCOMPARE(p.Connect(), 0);
        QCOMPARE(p.Send(m, false, false), 0);
        QVERIFY2(p.motivoFallimento.startsWith(u"Non è possibile aprire una sessione HTTP. La libreria "
                                               u"libcurl-assente.so.4 non si può caricare: "),
                 qPrintable(p.motivoFallimento));
        setHttpClient(m_client);
        QCOMPARE(m_form.requests().size(), before);
        QVERIFY(m_prompter.boxes().isEmpty());

        // A closed session is opened again by the next Send.
        QCOMPARE(p.Disconnect(), 0);
        QVERIFY(!m_client->isOpen());
        QCOMPARE(p.Send(m, false, false), 1);
        QVERIFY(m_client->isOpen());
    }
};

BREVO_TEST_MAIN(TestHttpSend)
#include "tst_httpsend.moc"
