/*
 * Checks the version check from the text it sends to the outcome it reports. The pure functions of
 * versionCheck, which build the report and read a reply, are tested with plain values;
 * VersionCheck itself is run against ServerAggiornamenti, a server inside this process. That
 * server answers from the test's own event loop, so the exchange has to run on a worker while the
 * test waits with the loop turning. One HTTP session, m_http, serves the tests in turn, so each
 * exchange must leave it usable for the next.
 */
#include "ServerAggiornamenti.h"
#include "app/UpdateSession.h"
#include "common/TestEnvironment.h"
#include "shell/CPreferenze.h"
#include "shell/VersionCheck.h"

#include <QElapsedTimer>
#include <QSignalSpy>

// The usage report, the reading of the reply and the exchange against a local server.
class TestControlloVersione : public QObject
{
    Q_OBJECT

    // The session the program builds for the check.
    std::unique_ptr<CurlHttpClient> m_http = creaSessioneControllo();

    // One check on the worker, as the window starts it, and its outcome (a failed one when none
    // came within the time QTRY_ gives).
    versionCheck::Esito controlla(const QString& url, const QByteArray& corpo = "0 010400 0 0")
    {
        VersionCheck c(*m_http);
        QSignalSpy spy(&c, &VersionCheck::finito);
        // A check that does not start skips the wait. The wait runs the event loop, which the
        // local server needs in order to answer. On a time-out the return destroys the check, and
        // with it the exchange still under way.
        if (!c.avvia(url, corpo) || !QTest::qWaitFor([&] { return spy.count() == 1; }, 5000))
            return {};
        return spy.first().first().value<versionCheck::Esito>();
    }

private Q_SLOTS:
    void initTestCase() { testenv::withoutProxy(); }

    void report()
    {
        QCOMPARE(versionCheck::senzaPunti(), QByteArray("010400"));
        // The four fields are separated by single spaces, and the last two are in lower-case
        // hexadecimal without prefix or padding: 1000 becomes 3e8 and 0 stays 0.
        QCOMPARE(versionCheck::rapporto(1, 0x1a2b3c4d, 1000), QByteArray("1 010400 1a2b3c4d 3e8"));
        QCOMPARE(versionCheck::rapporto(0, 0, 0), QByteArray("0 010400 0 0"));
    }

    void firstField_data()
    {
        QTest::addColumn<quint32>("hm");
        QTest::addColumn<QByteArray>("curVer");
        QTest::addColumn<int>("enhanced");
        QTest::addColumn<quint32>("campo");
        QTest::addColumn<bool>("segnalaDopo");
        QTest::newRow("first run") << 0u << QByteArray() << 0 << 1u << false;
        // 500 is the last count that still gives 1 when the version is unchanged; the next row
        // shows 501 giving 0.
        QTest::newRow("same version, hm 500") << 500u << QByteArray("01.04.00") << 0 << 1u << false;
        QTest::newRow("same version, hm 501") << 501u << QByteArray("01.04.00") << 0 << 0u << false;
        QTest::newRow("after a failed check") << 7u << QByteArray("00.00.00") << 0 << 1u << false;
        // Same values as the row above except for EnhancedSend: the field becomes 0, and the mark
        // stays set instead of being cleared.
        QTest::newRow("enhanced keeps the mark") << 7u << QByteArray("00.00.00") << 1 << 0u << true;
    }
    void firstField()
    {
        QFETCH(quint32, hm);
        QFETCH(QByteArray, curVer);
        QFETCH(int, enhanced);
        CPreferenze p;
        p.hm = hm;
        p.CurVer = curVer;
        p.EnhancedSend = enhanced;
        bool segnala = p.CurVer != versionCheck::kVersione; // as the main window sets it at start-up
        // segnala is both input and output: primoCampo may clear it. The mark is therefore
        // compared only after this call.
        QTEST(versionCheck::primoCampo(p, segnala), "campo");
        QTEST(segnala, "segnalaDopo");
    }

    void reply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArrayList>("righe");
        QTest::addColumn<QByteArray>("curVer");
        QTest::addColumn<bool>("box");
        QTest::addColumn<QString>("testo");
        QTest::newRow("same version")
            << 200 << QByteArrayList{"010400", "x"} << QByteArray("01.04.00") << false << QString();
        QTest::newRow("newer") << 200 << QByteArrayList{"010401", "Scarica", "subito"}
                               << QByteArray("01.04.00") << true << QStringLiteral("Scarica\nsubito\n");
        // As a number 1 is less than 10400, so this row holds only if versions are compared as
        // text, where "1" comes after "0". The box is present with an empty text, which is not the
        // same as no box.
        QTest::newRow("a lone 1 is newer")
            << 200 << QByteArrayList{"1"} << QByteArray("01.04.00") << true << QString();
        QTest::newRow("older") << 200 << QByteArrayList{"009999", "no"} << QByteArray("01.04.00") << false
                               << QString();
        QTest::newRow("empty body") << 200 << QByteArrayList{} << QByteArray("01.04.00") << false
                                    << QString();
        // The byte 0xE8 has to become è, so the reply is read as a single-byte Western encoding
        // and not as UTF-8. The tags stay as ordinary characters.
        QTest::newRow("markup stays text")
            << 200 << QByteArrayList{"020000", "<b>Nuova</b> \xe8"} << QByteArray("01.04.00") << true
            << QStringLiteral("<b>Nuova</b> è\n");
        // The first line would announce a newer version, but with a status other than 200 it is
        // not considered, and curVer() gives the mark of a failed check.
        QTest::newRow("status 404") << 404 << QByteArrayList{"020000"} << QByteArray("00.00.00") << false
                                    << QString();
    }
    void reply()
    {
        QFETCH(int, status);
        QFETCH(QByteArrayList, righe);
        const versionCheck::Esito e = versionCheck::interpreta(status, righe);
        QTEST(e.curVer(), "curVer");
        QTEST(e.annuncio.has_value(), "box");
        // The text is compared only when there is one: reading an empty optional would be
        // undefined.
        if (e.annuncio)
            QTEST(*e.annuncio, "testo");
    }

    void exchange()
    {
        ServerAggiornamenti server;
        QVERIFY(server.avvia());
        // Lines arrive with CRLF and are expected in the announcement with a plain line feed; the
        // first line, the version, is not part of the text.
        server.risposta = "020000\r\nNuova versione\r\nScaricala\r\n";
        VersionCheck c(*m_http);
        QSignalSpy spy(&c, &VersionCheck::finito);
        QVERIFY(c.avvia(server.url(), "1 010400 0 3e8"));
        QVERIFY(!c.avvia(server.url(), "again")); // once per run
        QTRY_COMPARE(spy.count(), 1);
        const auto e = spy.first().first().value<versionCheck::Esito>();
        QCOMPARE(e.curVer(), QByteArray("01.04.00"));
        QCOMPARE(*e.annuncio, QStringLiteral("Nuova versione\nScaricala\n"));
        // Counting the requests shows that the refused second start did not reach the server
        // either.
        QCOMPARE(server.richieste.size(), 1);
        const auto& r = server.richieste.first();
        QVERIFY(r.intestazioni.startsWith("POST /cgi-bin/Stats HTTP/1.1\r\n"));
        QVERIFY(r.intestazioni.contains("\r\nContent-Type: application/x-www-form-urlencoded"));
        QVERIFY(r.intestazioni.contains("\r\nUser-Agent: BrevomatrixCheckVersion"));
        // The report travels as it is: in spite of the form content type, its spaces are not
        // encoded.
        QCOMPARE(r.corpo, QByteArray("1 010400 0 3e8"));
    }

    // A reply longer than is read still answers with its first line; the rest is not fetched, and
    // the line cut there is not shown.
    void longReply_data()
    {
        QTest::addColumn<QByteArray>("prima");
        QTest::addColumn<bool>("annuncio");
        QTest::newRow("newer") << QByteArray("020000") << true;
        QTest::newRow("same version") << QByteArray("010400") << false;
    }
    void longReply()
    {
        QFETCH(QByteArray, prima);
        ServerAggiornamenti server;
        QVERIFY(server.avvia());
        QByteArray corpo = prima + "\r\n";
        // Appends whole lines until the body passes 200 KiB, far more than the 64 KiB the
        // announcement must stay under. The body itself ends with a complete line, so a broken one
        // can only come from the reading being cut short.
        for (int i = 0; corpo.size() < 200 * 1024; ++i)
            corpo += "Riga " + QByteArray::number(i) + " dell'annuncio, lunga abbastanza\r\n";
        server.risposta = corpo;
        const versionCheck::Esito e = controlla(server.url());
        QCOMPARE(e.curVer(), QByteArray("01.04.00"));
        QFETCH(bool, annuncio);
        QCOMPARE(bool(e.annuncio), annuncio);
        if (annuncio) {
            QVERIFY(e.annuncio->startsWith(QStringLiteral("Riga 0 dell'annuncio, lunga abbastanza\n")));
            QVERIFY(e.annuncio->size() < 64 * 1024);
            // The limit can fall in the middle of a line. Ending on the last words of a line and
            // its line feed shows that the incomplete piece was dropped.
            QVERIFY(e.annuncio->endsWith(QStringLiteral(" lunga abbastanza\n")));
        }
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("refused");
        QTest::newRow("status 500") << 500 << false;
        // The status is not used in this row: the server is closed before the check starts and
        // sends no answer.
        QTest::newRow("connection refused") << 0 << true;
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(bool, refused);
        ServerAggiornamenti server;
        QVERIFY(server.avvia());
        server.status = status;
        server.risposta = "020000\n";
        // The address is taken while the server is still listening, since closing it gives up the
        // port.
        QString url = server.url();
        if (refused)
            server.close();
        // On the worker: the server answers from this thread's event loop.
        const versionCheck::Esito e = controlla(url);
        // 00.00.00 is the mark of a failed check: it differs from the running version, so the next
        // start sees that there is something to report, as in the row "after a failed check".
        QCOMPARE(e.curVer(), QByteArray("00.00.00"));
        QVERIFY(!e.annuncio);
    }

    // An owner gone before the reply interrupts the exchange: it does not wait for the silent
    // server (which would hold it for the session's whole time-out), its outcome goes nowhere, and
    // the session serves the next check.
    void ownerGoneInterrupts()
    {
        ServerAggiornamenti silenzioso;
        QVERIFY(silenzioso.avvia());
        silenzioso.silenzioso = true;
        auto c = std::make_unique<VersionCheck>(*m_http);
        QSignalSpy spy(c.get(), &VersionCheck::finito);
        QVERIFY(c->avvia(silenzioso.url(), "0 010400 0 0"));
        // Waits until the request has reached the server, so that the owner is destroyed in the
        // middle of an exchange and not before it has begun.
        QTRY_COMPARE(silenzioso.richieste.size(), 1);
        QElapsedTimer t;
        t.start();
        c.reset();
        // The time measured is that of the destructor alone. Half the longest wait leaves room for
        // a slow machine and still tells an interruption from a time-out.
        QVERIFY2(t.elapsed() < versionCheck::kAttesaMassimaMs / 2, qPrintable(QString::number(t.elapsed())));
        // Lets the event loop run a little longer, so that a late outcome would have time to
        // arrive and be counted.
        QTest::qWait(200);
        QCOMPARE(spy.count(), 0);

        ServerAggiornamenti server;
        QVERIFY(server.avvia());
        server.risposta = "010400\r\n";
        // Uses the same session as the interrupted exchange: an abort request still in force would
        // make this check fail.
        QCOMPARE(controlla(server.url()).curVer(), QByteArray("01.04.00"));
    }

    // Only a web address is asked; anything else fails without a request.
    void otherAddressesFail_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd");
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/cgi-bin/Stats");
        // The scheme is right but there is no host, so looking at the scheme alone would let this
        // address through.
        QTest::newRow("no host") << QStringLiteral("http:///cgi-bin/Stats");
        QTest::newRow("not an address") << QStringLiteral("::");
    }
    void otherAddressesFail()
    {
        QFETCH(QString, url);
        // Called directly on this thread, which works here because no local server has to answer
        // meanwhile.
        const versionCheck::Esito e = VersionCheck::esegui(*m_http, url, "0 010400 0 0");
        QVERIFY(!e.riuscito);
        // The session has no open connection, so the address was turned down before an exchange
        // began.
        QVERIFY(!m_http->isOpen());
    }

    void address()
    {
        // Removed first, so that the address built into the program is looked at and not one set
        // in the environment of whoever runs the tests.
        qunsetenv("BREVOMATRIX_UPDATE_URL");
        // A build that names no server never makes the check.
        if (QByteArray(BREVO_UPDATE_SERVER).isEmpty())
            QCOMPARE(versionCheck::indirizzo(), QString());
        // A value in the environment is used as the address as it stands, also in a build that
        // names no server.
        qputenv("BREVOMATRIX_UPDATE_URL", "http://127.0.0.1:9/cgi-bin/Stats");
        QCOMPARE(versionCheck::indirizzo(), QStringLiteral("http://127.0.0.1:9/cgi-bin/Stats"));
        qunsetenv("BREVOMATRIX_UPDATE_URL");
    }
};

BREVO_TEST_MAIN(TestControlloVersione)
#include "tst_versioncheck.moc"
