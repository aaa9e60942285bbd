#include "Peers.h"
#include "common/CliRunner.h"
#include "common/RecordingPrompter.h"
#include "common/TestEnvironment.h"
#include "delivery/CurlHttpClient.h"
#include "providers/CHttpProvider.h"
#include "providers/LoadProviders.h"
#include "records/CSMS.h"
#include "records/Codec.h"

#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

// The sections of the README, as a user would copy them; only ports and the CA's path differ.
const QByteArray kKannelUtf8 = "[Kannel UTF-8]\n"
                               "#mode=HTTPGET\n"
                               "#address=127.0.0.1\n"
                               "#port=13013\n"
                               "#page=cgi-bin/sendsms\n"
                               "#okstring=Accepted for delivery\n"
                               "#charset=utf-8\n"
                               "#counter=gsm\n"
                               "#chars=160\n"
                               "username=<login>\n"
                               "password=<password>\n"
                               "to=<natpref><numero>\n"
                               "charset=UTF-8\n"
                               "coding=<coding>\n"
                               "text=<testo>\n";
// The bearer token is the message's password, filled into the header template. Delivery depends on
// both #okstatus and #okjson, and jsonWithBearerToken fails each of them in turn.
const QByteArray kJsonApi = "[API JSON]\n"
                            "#mode=HTTPSPOST\n"
                            "#address=127.0.0.1\n"
                            "#port=8443\n"
                            "#page=api/sms\n"
                            "#cafile=gateway-ca.pem\n"
                            "#body=json\n"
                            "#header=Authorization: Bearer <password>\n"
                            "#okstatus=200-299\n"
                            "#okjson=data.status=queued\n"
                            "#counter=gsm\n"
                            "#chars=160\n"
                            "to=+<intpref><natpref><numero>\n"
                            "text=<testo>\n"
                            "sender=<mittente>\n";
// The number's plus sign is written %2B because a bare + in a form body decodes to a space.
const QByteArray kBasicForm = "[Modulo protetto]\n"
                              "#mode=HTTPPOST\n"
                              "#address=127.0.0.1\n"
                              "#port=8080\n"
                              "#page=basic\n"
                              "#auth=basic\n"
                              "#okstring=ok-sent\n"
                              "num=%2B<intpref><natpref><numero>\n"
                              "testo=<testo>\n";

CSMS message(const QString& text, const QByteArray& login, const QByteArray& password)
{
    CSMS m;
    bool lossy = false;
    m.testo = codec::toWin1252(text, &lossy);
    // Only text that Windows-1252 cannot hold also travels in testoEsteso. The euro sign is in
    // that code page, so the euro row goes through testo alone, while Cyrillic needs both.
    if (lossy)
        m.testoEsteso = text;
    m.caratteriMax = 160;
    m.login = login;
    m.password = password;
    m.nomeMittente = "Mario";
    // Pasted unescaped into a JSON string, this name would close it and add a member "x".
    m.destinatario.nome = "\",\"x\":\"";
    m.destinatario.prefissoInt = "39";
    m.destinatario.prefissoOp = "347";
    m.destinatario.numero = "1234567";
    return m;
}

// The text of one SMS as the fake SMS centre prints it: "text" with the characters, or "ucs-2" with
// the UTF-16 (big-endian) bytes escaped.
QString smsText(const QString& line)
{
    // The first and last characters of the line are dropped, then it is cut at spaces: field 2 is
    // the kind and the text starts at field 3. A line with fewer than four fields gives an empty
    // string.
    const QStringList f = line.mid(1, line.size() - 2).split(u' ');
    if (f.size() < 4)
        return {};
    // Plain text may itself hold spaces, so the remaining fields are joined again.
    if (f[2] == u"text")
        return f.mid(3).join(u' ');
    // A plus stands for the byte 0x20, so it becomes %20 before percent decoding. A space in
    // UCS-2, %00+, thus gives the bytes 00 20.
    QByteArray bytes = QByteArray::fromPercentEncoding(f[3].toLatin1().replace('+', "%20"));
    QString out;
    // Each pair of bytes makes one UTF-16 unit, high byte first: 04 1F gives U+041F, "П". The
    // uchar casts stop bytes above 7F from being sign-extended. An emoji comes back as its two
    // surrogates.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        out += QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1])));
    return f[2] == u"ucs-2" ? out : QString();
}

} // namespace

// The directives of today's gateways against real servers: Kannel taking UTF-8 and a data coding
// per part, a JSON API behind a bearer token and its own CA, a form behind HTTP Basic.
class TestGatewayPeers : public QObject
{
    Q_OBJECT

private:
    // Declared first, so it is destroyed last: the directory outlives the servers that were
    // started in it.
    QTemporaryDir m_dir;
    peers::TestCa m_ca;
    peers::FormServer m_form, m_tls;
    peers::Kannel m_kannel;
    RecordingPrompter m_prompter;

    CHttpProvider load(QByteArray section, int port, const QByteArray& caFile = {})
    {
        // The text matched in the section is itself the search string, so whatever port the README
        // shows is replaced.
        section.replace(QRegularExpression(QStringLiteral("#port=\\d+"))
                            .match(QString::fromLatin1(section))
                            .captured(0)
                            .toLatin1(),
                        "#port=" + QByteArray::number(port));
        // Without a CA file the whole directive goes, which is what ownCertificateAuthority relies
        // on.
        if (caFile.isEmpty())
            section.replace("#cafile=gateway-ca.pem\n", "");
        else
            section.replace("gateway-ca.pem", caFile);
        RecordingPrompter prompter;
        const LoadedProviders r = LoadProviders("1.4\n" + section, prompter);
        // Any prompt while loading counts as a failure. qFatal is used because QVERIFY cannot
        // return from a function that has a result.
        if (!prompter.boxes().isEmpty() || r.providers.size() != 1)
            qFatal("a README section did not load");
        // Returned as a copy, since the loaded providers are destroyed with r.
        return *dynamic_cast<const CHttpProvider*>(r.providers.front().get());
    }

    // Sends and tells how many parts were told delivered.
    static int send(CHttpProvider& p, CSMS& m, int* delivered)
    {
        *delivered = 0;
        // The callback keeps the caller's pointer after this returns, so the counter must still
        // exist at any later send. The result is 1 even for a message of two parts, so parts are
        // counted here instead.
        p.parteConsegnata = [delivered](int, int) { ++*delivered; };
        return p.Send(m, true, false);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // libcurl reads these variables, and a proxy would take the requests meant for the local
        // servers.
        for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(v);
        QVERIFY(m_dir.isValid());
        // The CA has to exist before m_tls starts, which is given a pointer to it.
        QVERIFY(m_ca.make(m_dir.path()));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("tls"))));
        QVERIFY(m_form.start(m_dir.path()));
        QVERIFY(m_tls.start(m_dir.filePath(QStringLiteral("tls")), &m_ca));
        QVERIFY2(m_kannel.start(m_dir.path()), "Kannel did not come up");
        setHttpClient(std::make_shared<CurlHttpClient>());
    }
    void cleanupTestCase()
    {
        setHttpClient(nullptr);
        m_kannel.stop();
    }

    // Every character arrives, and every part is one SMS of the network: 160 euro signs are two
    // GSM-7 SMS of 80, a text with a character outside GSM-7 goes as UCS-2.
    void kannelUtf8_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("sms");
        const QString euro80(80, QChar(0x20AC));
        // A euro sign takes two septets in GSM-7, so 80 of them fill the 160 of one SMS.
        QTest::newRow("160 euro") << euro80 + euro80 << QStringList{euro80, euro80};
        // È is not in the GSM 7-bit alphabet. Only decoded text is compared, so the row passes
        // whichever form the SMS centre prints.
        QTest::newRow("accents") << QStringLiteral("è é à ì ò ù ç È {x}")
                                 << QStringList{QStringLiteral("è é à ì ò ù ç È {x}")};
        QTest::newRow("not Latin") << QStringLiteral("Привет, мир! Γειά σου")
                                   << QStringList{QStringLiteral("Привет, мир! Γειά σου")};
    }
    void kannelUtf8()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, sms);
        CHttpProvider p = load(kKannelUtf8, m_kannel.sendsmsPort());
        CSMS m = message(text, peers::Kannel::kUser, peers::Kannel::kPassword);
        // Kannel keeps the SMS of earlier rows. With two already there, a one-part row waits for a
        // total of three and reads only index 2.
        const qsizetype before = m_kannel.received().size();
        int delivered = 0;
        QCOMPARE(send(p, m, &delivered), 1);
        QCOMPARE(delivered, int(sms.size()));
        const QStringList got = m_kannel.waitForReceived(int(before + sms.size())).mid(before);
        QCOMPARE(got.size(), sms.size());
        for (qsizetype i = 0; i < sms.size(); ++i)
            QCOMPARE(smsText(got[i]), sms[i]);
        QTest::qWait(300); // a part that Kannel had cut in two would show up now
        QCOMPARE(m_kannel.received().size(), before + sms.size());
    }

    // From the command line through the queue: queued with characters Windows-1252 cannot hold, sent
    // by a later run, they all arrive.
    void queuedAndSentByTheTool()
    {
        const QString dir = m_dir.filePath(QStringLiteral("dati"));
        QVERIFY(QDir().mkpath(dir));
        testenv::writeFile(
            dir + QStringLiteral("/settings.cfg"),
            "1.4\n" + QByteArray(kKannelUtf8).replace("13013", QByteArray::number(m_kannel.sendsmsPort())));
        const auto run = [&](const QStringList& args, const QByteArray& input = {}) {
            return runCli(dir, args, input);
        };
        QCOMPARE(run({u"credentials"_qs, u"set"_qs, u"Kannel UTF-8"_qs, u"--login"_qs,
                      QString::fromLatin1(peers::Kannel::kUser), u"--password-stdin"_qs},
                     QByteArray(peers::Kannel::kPassword) + '\n')
                     .code,
                 0);
        const QString text = QStringLiteral("Привет ") + QString::fromUcs4(U"😀");
        const CliRun added = run({u"queue"_qs, u"add"_qs, u"--provider"_qs, u"Kannel UTF-8"_qs, u"--to"_qs,
                                  u"Anna,39,347,1234567"_qs, u"--login"_qs,
                                  QString::fromLatin1(peers::Kannel::kUser), u"--strict"_qs, text});
        QVERIFY2(added.code == 0, added.err.constData());
        // Counted after queueing, so the SMS awaited below must come from the send run.
        const qsizetype before = m_kannel.received().size();
        const CliRun sent = run({u"send"_qs});
        QVERIFY2(sent.code == 0, sent.err.constData());
        const QStringList got = m_kannel.waitForReceived(int(before + 1)).mid(before);
        QCOMPARE(got.size(), 1);
        QCOMPARE(smsText(got[0]), text);
    }

    // The JSON API: the right token delivers, with the fields as one JSON object; a wrong token is a
    // 401 and nothing is delivered; a reply whose member says otherwise is no delivery either.
    void jsonWithBearerToken()
    {
        CHttpProvider p = load(kJsonApi, m_tls.port(), QFile::encodeName(m_ca.caFile));
        // This short text is expected as two parts, the second starting right after the two
        // backslashes.
        const QString text = QStringLiteral("Ciao \"Anna\" \\\\ è ") + QString::fromUcs4(U"😀");
        CSMS m = message(text, "io", "t0k3n-segreto");
        const qsizetype before = m_tls.requests().size();
        int delivered = 0;
        QCOMPARE(send(p, m, &delivered), 1);
        QCOMPARE(delivered, 2);
        const QList<QJsonObject> seen = m_tls.requests().mid(before);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0][u"headers"][u"content-type"].toString(), QStringLiteral("application/json"));
        QCOMPARE(seen[0][u"headers"][u"authorization"].toString(), QStringLiteral("Bearer t0k3n-segreto"));
        // The recorded body holds one character per byte, so toLatin1() restores the raw UTF-8 for
        // the JSON parser. Comparing whole objects also catches an extra member.
        const QJsonObject body = QJsonDocument::fromJson(seen[1][u"body"].toString().toLatin1()).object();
        QCOMPARE(body, (QJsonObject{{u"to"_qs, u"+393471234567"_qs},
                                    {u"text"_qs, u"è "_qs + QString::fromUcs4(U"😀")},
                                    {u"sender"_qs, u"Mario"_qs}}));

        // The same provider and message are reused, so the token is the only difference from the
        // delivery above.
        m.password = "sbagliato";
        QCOMPARE(send(p, m, &delivered), 0);
        QCOMPARE(delivered, 0);
        QVERIFY2(p.motivoFallimento.contains(u"401"), qPrintable(p.motivoFallimento));

        // Changing a copy leaves p as loaded. The right token is restored, so the failure has to
        // come from the reply's member, and the reason must name its path.
        CHttpProvider pending = p;
        pending.page = "api/pending";
        m.password = "t0k3n-segreto";
        QCOMPARE(send(pending, m, &delivered), 0);
        QCOMPARE(delivered, 0);
        QVERIFY2(pending.motivoFallimento.contains(u"data.status"), qPrintable(pending.motivoFallimento));
    }

    // The gateway's own CA is what makes its certificate trusted; without #cafile it is refused.
    void ownCertificateAuthority()
    {
        CHttpProvider p = load(kJsonApi, m_tls.port());
        CSMS m = message(QStringLiteral("ciao"), "io", "t0k3n-segreto");
        const qsizetype before = m_tls.requests().size();
        int delivered = 0;
        QCOMPARE(send(p, m, &delivered), 0);
        // The connection is refused before any request reaches the server, so its count stays the
        // same.
        QCOMPARE(m_tls.requests().size(), before);
        // Setting only the CA on the same provider turns the failure into a delivery, which ties
        // the refusal to the certificate.
        p.caFile = QFile::encodeName(m_ca.caFile);
        QCOMPARE(send(p, m, &delivered), 1);
    }

    // A form behind HTTP Basic: the provider's login and password; a wrong one is a 401, a failure.
    void basicAuthentication()
    {
        CHttpProvider p = load(kBasicForm, m_form.port());
        CSMS m = message(QStringLiteral("ciao è"), "utente", "s3greta");
        const qsizetype before = m_form.requests().size();
        int delivered = 0;
        QCOMPARE(send(p, m, &delivered), 1);
        const QList<QJsonObject> seen = m_form.requests().mid(before);
        QCOMPARE(seen.size(), 1);
        // This section sets no charset, so è arrives as the single Windows-1252 byte E8, not as
        // two UTF-8 bytes, and the space as a plus.
        QCOMPARE(seen[0][u"body"].toString(), QStringLiteral("num=%2B393471234567&testo=ciao+%E8"));

        m.password = "sbagliata";
        QCOMPARE(send(p, m, &delivered), 0);
        QCOMPARE(delivered, 0);
        QVERIFY2(p.motivoFallimento.contains(u"401"), qPrintable(p.motivoFallimento));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it.
BREVO_TEST_MAIN(TestGatewayPeers)
#include "tst_gatewaypeers.moc"
