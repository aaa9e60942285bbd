#include "Peers.h"
#include "common/TestEnvironment.h"
#include "delivery/CurlHttpClient.h"
#include "delivery/CurlLibrary.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <optional>
#include <thread>

#include <curl/curl.h>

// The transport against a real web server on 127.0.0.1: what goes on the wire, how the reply comes
// back, and that no fault of a gateway can hold a request for longer than its limits.
class TestCurlHttpClient : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    peers::FormServer m_server;

    QByteArray base() const { return "http://127.0.0.1:" + QByteArray::number(m_server.port()); }

    static CurlHttpClient::Limits shortLimits()
    {
        CurlHttpClient::Limits l;
        l.connectTimeoutMs = 1000;
        l.lowSpeedSeconds = 2;
        l.maxRedirects = 5;
        return l;
    }

    static HttpClient::LineSink collect(QByteArrayList& lines)
    {
        return [&lines](const QByteArray& line) {
            lines << line;
            return true;
        };
    }

private Q_SLOTS:
    void initTestCase()
    {
        testenv::withoutProxy();
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.start(m_dir.path()));
    }

    void escapeUrl_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("escaped");
        QTest::newRow("space") << QByteArray("http://h/p?from=Mario Rossi")
                               << QByteArray("http://h/p?from=Mario%20Rossi");
        QTest::newRow("controls") << QByteArray("a\tb\r\nc\x01") << QByteArray("a%09b%0D%0Ac%01");
        QTest::newRow("high bytes and DEL") << QByteArray("\xE8\x7F\xFF\x80") << QByteArray("%E8%7F%FF%80");
        QTest::newRow("rendered bytes stay") << QByteArray("t=1%2F1+ciao&x=a=b#f~!*'();:@$,/?[]")
                                             << QByteArray("t=1%2F1+ciao&x=a=b#f~!*'();:@$,/?[]");
    }
    void escapeUrl()
    {
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, escaped);
        QCOMPARE(CurlHttpClient::escapeUrl(url), escaped);
    }

    void postUrl_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QByteArray>("url");
        QTest::newRow("default port") << QByteArray("gw.example") << 80 << QByteArray("/send.php") << false
                                      << QByteArray("http://gw.example/send.php");
        QTest::newRow("slash added") << QByteArray("gw.example") << 8080 << QByteArray("send.php") << false
                                     << QByteArray("http://gw.example:8080/send.php");
        QTest::newRow("empty page") << QByteArray("gw.example") << 80 << QByteArray() << false
                                    << QByteArray("http://gw.example/");
        QTest::newRow("https default") << QByteArray("gw.example") << 443 << QByteArray("s") << true
                                       << QByteArray("https://gw.example/s");
        QTest::newRow("https port 80") << QByteArray("gw.example") << 80 << QByteArray("s") << true
                                       << QByteArray("https://gw.example:80/s");
        QTest::newRow("ipv6") << QByteArray("::1") << 81 << QByteArray("s") << false
                              << QByteArray("http://[::1]:81/s");
    }
    void postUrl()
    {
        QFETCH(QByteArray, host);
        QFETCH(int, port);
        QFETCH(QByteArray, path);
        QFETCH(bool, tls);
        QFETCH(QByteArray, url);
        QCOMPARE(CurlHttpClient::postUrl({host, port, path, {}, {}, tls}), url);
    }

    // What the gateway sees of a GET and of a POST, and the reply coming back line by line.
    void requestsOnTheWire()
    {
        CurlHttpClient client(shortLimits());
        QVERIFY(client.open());
        QByteArrayList lines;
        const QByteArray query = "from=Mario Rossi&t=1%2F1+ci%E8o&x=a=b&acc=\xE8&p=%2B";
        QVERIFY(!client.get(base() + "/ok?" + query, collect(lines)));
        QCOMPARE(lines, (QByteArrayList{"<html>", "stato: ok-sent", "</html>"}));

        lines.clear();
        const QByteArray body = "num=3471234567&testo=1%2F1+ciao+e+tardi&from=Mario Rossi";
        QVERIFY(!client.post(
            {"127.0.0.1", m_server.port(), "ok-crlf", "http://gw.example/form.html", body, false},
            collect(lines)));
        QCOMPARE(lines, (QByteArrayList{"first\r", "stato: ok-sent\r"}));
        QVERIFY(!client.post({"127.0.0.1", m_server.port(), "/none", {}, "a=1", false}, collect(lines)));

        const QList<QJsonObject> seen = m_server.requests();
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen[0][u"method"].toString(), QStringLiteral("GET"));
        QCOMPARE(seen[0][u"path"].toString().toLatin1(),
                 "/ok?from=Mario%20Rossi&t=1%2F1+ci%E8o&x=a=b&acc=%E8&p=%2B");
        QCOMPARE(seen[0][u"headers"][u"user-agent"].toString(),
                 QStringLiteral("Mozilla/4.0 (compatible; MSIE 5.0; Windows 98; DigExt)"));
        QVERIFY(!seen[0][u"headers"].toObject().contains(u"referer"));

        QCOMPARE(seen[1][u"method"].toString(), QStringLiteral("POST"));
        QCOMPARE(seen[1][u"path"].toString(), QStringLiteral("/ok-crlf"));
        QCOMPARE(seen[1][u"body"].toString().toLatin1(), body);
        QCOMPARE(seen[1][u"headers"][u"content-type"].toString(),
                 QStringLiteral("application/x-www-form-urlencoded"));
        QCOMPARE(seen[1][u"headers"][u"content-length"].toString(), QString::number(body.size()));
        QCOMPARE(seen[1][u"headers"][u"referer"].toString(), QStringLiteral("http://gw.example/form.html"));
        QVERIFY(!seen[1][u"headers"].toObject().contains(u"expect"));
        // An empty reference sends no Referer at all; the handle kept nothing of the previous POST.
        QCOMPARE(seen[2][u"path"].toString(), QStringLiteral("/none"));
        QVERIFY(!seen[2][u"headers"].toObject().contains(u"referer"));

        // One handle, one connection: the gateway saw every request come from the same client port.
        QCOMPARE(seen[1][u"client_port"], seen[0][u"client_port"]);
        QCOMPARE(seen[2][u"client_port"], seen[0][u"client_port"]);
    }

    // A reader that has what it wants stops: the gateway below stalls after its tenth line, and the
    // 100 MB reply is cut short; the next request on the same session still works.
    void stopsReadingEarly()
    {
        CurlHttpClient::Limits limits = shortLimits();
        limits.lowSpeedSeconds = 20; // a reader that did not stop would wait this long, then fail
        CurlHttpClient client(limits);
        QVERIFY(client.open());
        int seen = 0;
        QElapsedTimer t;
        t.start();
        const auto untilSuccess = [&](const QByteArray& line) {
            ++seen;
            return !line.contains(peers::FormServer::kSuccess);
        };
        QVERIFY(!client.get(base() + "/ok10", untilSuccess));
        QCOMPARE(seen, 10);
        QVERIFY2(t.elapsed() < 10'000, "the reply was read past the success text");

        // Stopping at the success text of a reply that is already complete keeps the connection.
        const qsizetype before = m_server.requests().size();
        for (int i = 0; i < 2; ++i) {
            seen = 0;
            QVERIFY(!client.get(base() + "/ok", untilSuccess));
            QCOMPARE(seen, 2);
        }
        const QList<QJsonObject> kept = m_server.requests().mid(before);
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept[1][u"client_port"], kept[0][u"client_port"]);

        seen = 0;
        QVERIFY(!client.post({"127.0.0.1", m_server.port(), "/big", {}, "a=1", false}, untilSuccess));
        QCOMPARE(seen, 1);
        QByteArrayList lines;
        QVERIFY(!client.get(base() + "/ok", collect(lines)));
        QCOMPARE(lines.size(), 3);

        QDeadlineTimer deadline(10'000);
        qint64 sent = -1;
        while (sent < 0 && !deadline.hasExpired()) {
            for (const QJsonObject& r : m_server.requests()) {
                if (r.contains(u"bytes_sent"))
                    sent = r[u"bytes_sent"].toInteger();
            }
            QThread::msleep(20);
        }
        QVERIFY2(sent >= 0 && sent < 50'000'000, qPrintable(QString::number(sent)));
    }

    // Every way a gateway can fail ends the request with an error, within the limits.
    void faults_data()
    {
        QTest::addColumn<QByteArray>("path"); // empty: a port where nobody listens
        QTest::addColumn<bool>("blackHole");
        QTest::addColumn<int>("curlCode");
        QTest::addColumn<bool>("cannotConnect");
        QTest::newRow("refused") << QByteArray() << false << int(CURLE_COULDNT_CONNECT) << true;
        QTest::newRow("connect time-out") << QByteArray() << true << int(CURLE_OPERATION_TIMEDOUT) << false;
        QTest::newRow("reset mid-reply") << QByteArray("/reset") << false << int(CURLE_RECV_ERROR) << false;
        QTest::newRow("silent after headers")
            << QByteArray("/silent") << false << int(CURLE_OPERATION_TIMEDOUT) << false;
        QTest::newRow("slower than 1 byte/s")
            << QByteArray("/slow?every=1500") << false << int(CURLE_OPERATION_TIMEDOUT) << false;
        QTest::newRow("redirect loop")
            << QByteArray("/loop") << false << int(CURLE_TOO_MANY_REDIRECTS) << false;
        // Four bytes a second pass every speed limit: only the bound on the whole exchange ends it.
        QTest::newRow("dripping past the whole-exchange bound")
            << QByteArray("/drip") << false << int(CURLE_OPERATION_TIMEDOUT) << false;
    }
    void faults()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, blackHole);
        QFETCH(int, curlCode);
        QFETCH(bool, cannotConnect);
        std::optional<peers::BlackHole> hole;
        QByteArray url;
        if (blackHole) {
            hole.emplace();
            url = "http://127.0.0.1:" + QByteArray::number(hole->port()) + "/";
        } else if (path.isEmpty()) {
            url = "http://127.0.0.1:" + QByteArray::number(peers::freePort()) + "/";
        } else {
            url = base() + path;
        }
        CurlHttpClient::Limits limits = shortLimits();
        limits.totalTimeoutMs = 4000;
        CurlHttpClient client(limits);
        QVERIFY(client.open());
        QElapsedTimer t;
        t.start();
        QByteArrayList lines;
        const HttpClient::Result got = client.get(url, collect(lines));
        QVERIFY(got);
        QCOMPARE(got->code, curlCode);
        QCOMPARE(got->cannotConnect, cannotConnect);
        QVERIFY(!got->text.isEmpty());
        QVERIFY2(t.elapsed() < 8000, qPrintable(QString::number(t.elapsed())));
        // The same faults through a POST request.
        if (!blackHole && !path.isEmpty()) {
            const HttpClient::Result post =
                client.post({"127.0.0.1", m_server.port(), path, {}, "a=b", false}, collect(lines));
            QVERIFY(post);
            QCOMPARE(post->code, curlCode);
        }
    }

    // interrompi(), from another thread, ends the request in flight within a fraction of a second
    // in every phase (connecting, waiting for the reply, reading a trickle), and every later request
    // at once without sending it, until riprendi().
    void interruptedFromAnotherThread_data()
    {
        QTest::addColumn<QByteArray>("path"); // empty: a port that never answers the connection
        QTest::newRow("connecting") << QByteArray();
        QTest::newRow("silent gateway") << QByteArray("/silent");
        QTest::newRow("dripping gateway") << QByteArray("/drip");
    }
    void interruptedFromAnotherThread()
    {
        QFETCH(QByteArray, path);
        std::optional<peers::BlackHole> hole;
        QByteArray url = base() + path;
        if (path.isEmpty()) {
            hole.emplace();
            url = "http://127.0.0.1:" + QByteArray::number(hole->port()) + "/";
        }
        CurlHttpClient::Limits limits; // the real ones: only the stop can end these requests early
        CurlHttpClient client(limits);
        QVERIFY(client.open());
        QElapsedTimer clock;
        clock.start();
        std::atomic<qint64> stoppedAt{-1};
        std::thread stopper([&] {
            QThread::msleep(500);
            stoppedAt = clock.elapsed();
            client.interrompi();
        });
        QByteArrayList lines;
        const HttpClient::Result got = client.get(url, collect(lines));
        const qint64 ms = clock.elapsed() - stoppedAt;
        stopper.join();
        qInfo("request ended %lld ms after the stop", ms);
        QVERIFY(got);
        QVERIFY(got->interrupted);
        QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));

        const qsizetype before = m_server.requests().size();
        const HttpClient::Result later = client.get(base() + "/ok", collect(lines));
        QVERIFY(later && later->interrupted);
        QThread::msleep(200);
        QCOMPARE(m_server.requests().size(), before);
        client.riprendi();
        lines.clear();
        QVERIFY(!client.get(base() + "/ok", collect(lines)));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(client.lastStatus(), 200);
    }

    // A gateway that is slow but above the limit is waited for; a redirect is followed.
    void slowButAliveAndRedirect()
    {
        CurlHttpClient client(shortLimits());
        QVERIFY(client.open());
        QByteArrayList lines;
        QVERIFY(!client.get(base() + "/slow?every=200", collect(lines)));
        QCOMPARE(lines, QByteArrayList{peers::FormServer::kSuccess});
        lines.clear();
        QVERIFY(!client.get(base() + "/redirect-ok", collect(lines)));
        QCOMPARE(lines.size(), 3);
    }

    // https: the server's certificate is checked against the trusted CAs; the test CA is trusted
    // only when asked, the system store knows nothing of it.
    void tls()
    {
        QTemporaryDir dir;
        peers::TestCa ca;
        QVERIFY(ca.make(dir.path()));
        peers::FormServer server;
        QVERIFY(server.start(dir.path(), &ca));
        const QByteArray url = "https://127.0.0.1:" + QByteArray::number(server.port()) + "/ok?a=b c";
        QByteArrayList lines;

        CurlHttpClient system(shortLimits());
        QVERIFY(system.open());
        const HttpClient::Result refused = system.get(url, collect(lines));
        QVERIFY(refused);
        QCOMPARE(refused->code, int(CURLE_PEER_FAILED_VERIFICATION));

        CurlHttpClient trusting(shortLimits());
        trusting.setCaFile(ca.caFile);
        QVERIFY(trusting.open());
        QVERIFY(!trusting.get(url, collect(lines)));
        QCOMPARE(lines.size(), 3);
        QVERIFY(!trusting.post({"127.0.0.1", server.port(), "ok", {}, "a=1", true}, collect(lines)));
        const QList<QJsonObject> seen = server.requests();
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0][u"path"].toString(), QStringLiteral("/ok?a=b%20c"));
        QCOMPARE(seen[1][u"method"].toString(), QStringLiteral("POST"));
    }

    void notOpen()
    {
        CurlHttpClient client;
        QVERIFY(!client.isOpen());
        QByteArrayList lines;
        QVERIFY(client.get(base() + "/ok", collect(lines)));
        QVERIFY(client.open());
        QVERIFY(client.isOpen());
        client.close();
        QVERIFY(!client.isOpen());
    }

    // A libcurl that is not there, or a library that is not libcurl: the session does not open,
    // says why, and every request fails with that reason instead of reaching the gateway.
    void unusableLibrary_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << 0
                                 << QStringLiteral("La libreria libcurl-assente.so.4 non si può caricare: ");
        QTest::newRow("not libcurl") << 1
                                     << QStringLiteral(
                                            "La libreria libz.so.1 non ha la funzione curl_global_init.");
    }
    void unusableLibrary()
    {
        QFETCH(int, which);
        QFETCH(QString, reason);
        using Loader = const CurlLibrary& (*)();
        const Loader loaders[] = {
            []() -> const CurlLibrary& {
                static const CurlLibrary missing("libcurl-assente.so.4");
                return missing;
            },
            []() -> const CurlLibrary& {
                static const CurlLibrary other("libz.so.1");
                return other;
            },
        };
        const qsizetype before = m_server.requests().size();
        CurlHttpClient client(shortLimits(), loaders[which]);
        QVERIFY(client.unavailableReason().isEmpty()); // nothing is loaded before the first open()
        QVERIFY(!client.open());
        QVERIFY(!client.isOpen());
        QVERIFY2(client.unavailableReason().startsWith(reason), qPrintable(client.unavailableReason()));
        QVERIFY(!client.open()); // asked again, the same answer, no crash on the half-made library

        QByteArrayList lines;
        const HttpClient::Result get = client.get(base() + "/ok", collect(lines));
        QVERIFY(get);
        QCOMPARE(get->text, client.unavailableReason());
        const HttpClient::Result post =
            client.post({"127.0.0.1", m_server.port(), "/ok", {}, "a=1", false}, collect(lines));
        QVERIFY(post);
        QCOMPARE(post->text, client.unavailableReason());
        client.close();
        QVERIFY(lines.isEmpty());
        QCOMPARE(m_server.requests().size(), before);
    }
};

BREVO_TEST_MAIN(TestCurlHttpClient)
#include "tst_curlhttpclient.moc"
