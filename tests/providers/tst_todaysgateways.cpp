/*
 * Checks what the # directives of a provider section can ask for: parts cut by GSM cost, UTF-8 or
 * JSON requests, extra headers, and the conditions under which a reply counts as success. Some
 * tests set the provider's fields by hand; others load a section from text, so parser and provider
 * are exercised together. The message is cut into parts that carry their own request, encoding and
 * cost, and these are compared with worked values. Warnings raised while loading land in a
 * recording prompter, which tells a section read in full from one with a dropped line.
 */
#include "common/RecordingPrompter.h"
#include "common/TestEnvironment.h"
#include "providers/CHttpProvider.h"
#include "providers/GsmCounter.h"
#include "providers/LoadProviders.h"
#include "records/CSMS.h"
#include "records/Codec.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A message whose text may hold more than Windows-1252 can: testo gets the stand-in, testoEsteso
// the characters.
CSMS message(const QString& text, int max = 160, const QByteArray& subject = {})
{
    // A text that fits Windows-1252, such as "è€", stays in testo alone; one with "Ж" or an emoji
    // fills both fields.
    CSMS m;
    bool lossy = false;
    m.testo = codec::toWin1252(text, &lossy);
    if (lossy)
        m.testoEsteso = text;
    m.caratteriMax = max;
    // With no cuts at blanks and no trimming, the place of a cut depends on cost and separators
    // alone.
    m.spezzaSuSpazi = false;
    m.eliminaSpaziIniziali = false;
    m.argomento = subject;
    m.destinatario.prefissoOp = "347";
    m.destinatario.numero = "1234567";
    return m;
}

CHttpProvider load(const QByteArray& section, RecordingPrompter& prompter)
{
    const LoadedProviders r = LoadProviders("1.4\n[P]\n" + section, prompter);
    if (r.providers.size() != 1)
        qFatal("the section did not load");
    return *dynamic_cast<const CHttpProvider*>(r.providers.front().get());
}

} // namespace

class TestTodaysGateways : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void septets_data();
    void septets();
    void cutsByTheNetwork_data();
    void cutsByTheNetwork();
    void codingKeyword();
    void jsonEscaping_data();
    void jsonEscaping();
    void jsonBodyKeepsItsShape();
    void utf8Form();
    void directives();
    void badValues_data();
    void badValues();
    void success_data();
    void success();
};

// Each character of the extension table costs two septets; characters outside both tables none
// (they force UCS-2).
void TestTodaysGateways::septets_data()
{
    QTest::addColumn<QString>("chars");
    QTest::addColumn<int>("septets");
    QTest::newRow("extension") << QStringLiteral("^{}\\[~]|€\f") << 2;
    QTest::newRow("basic") << QStringLiteral(
                                  "aZ09 @£$¥èéùìòÇØøÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ!\"#¤%&'()*+,-./:;<=>?¡ÄÖÑÜ§¿äöñüà\r\n")
                           << 1;
    // Some letters are in the basic table in one case alone: Ç and è are, ç and È are not.
    QTest::newRow("outside") << QStringLiteral("Èçá`ÀÌÒÙ") + QString::fromUcs4(U"😀Ж") << 0;
}

void TestTodaysGateways::septets()
{
    QFETCH(QString, chars);
    QFETCH(int, septets);
    // Going through code points keeps an emoji one character; in UTF-16 it would be two
    // surrogates.
    for (const char32_t c : chars.toUcs4())
        QVERIFY2(GsmCounter::septets(c) == septets, qPrintable(QString::fromUcs4(&c, 1)));
}

// The parts, their encoding and their cost as #counter=gsm cuts them; the count, the ranges the page
// colours and the parts delivery sends all agree.
void TestTodaysGateways::cutsByTheNetwork_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QList<int>>("lengths"); // characters per part
    QTest::addColumn<QString>("encodings");  // G or U per part
    QTest::addColumn<QList<int>>("units");

    const QString euro(1, QChar(0x20AC));
    QTest::newRow("160 euro") << euro.repeated(160) << 160 << QByteArray() << QList<int>{80, 80}
                              << QStringLiteral("GG") << QList<int>{160, 160};
    // 80 brackets fill the first part. The second has the other 20 at 2 septets and 59 letters: 40
    // + 59 = 99 units in 79 characters.
    QTest::newRow("brackets") << QStringLiteral("[").repeated(100) + QStringLiteral("a").repeated(59) << 160
                              << QByteArray() << QList<int>{80, 79} << QStringLiteral("GG")
                              << QList<int>{160, 99};
    // A second part doesn't lower the limit: the first still holds the full 160.
    QTest::newRow("161 plain") << QStringLiteral("a").repeated(161) << 160 << QByteArray()
                               << QList<int>{160, 1} << QStringLiteral("GG") << QList<int>{160, 1};
    QTest::newRow("e grave") << QStringLiteral("è").repeated(160) << 160 << QByteArray() << QList<int>{160}
                             << QStringLiteral("G") << QList<int>{160};
    // È is in neither table, so the parts are UCS-2 and hold 70 units, although max is 160.
    QTest::newRow("E grave") << QStringLiteral("È").repeated(71) << 160 << QByteArray() << QList<int>{70, 1}
                             << QStringLiteral("UU") << QList<int>{70, 1};
    // The first part ends before È with 10 septets still free, because taking it in would turn the
    // 150 letters into UCS-2, where 70 is the limit. The rest is UCS-2: È and 20 letters, 21
    // units.
    QTest::newRow("GSM-7 up to the first foreign character")
        << QStringLiteral("a").repeated(150) + QStringLiteral("È") + QStringLiteral("a").repeated(20) << 160
        << QByteArray() << QList<int>{150, 21} << QStringLiteral("GU") << QList<int>{150, 21};
    // The literal stands for two backslashes, which force a cut and count in neither part.
    QTest::newRow("separator is no character")
        << QStringLiteral("abc\\\\È") << 160 << QByteArray() << QList<int>{3, 1} << QStringLiteral("GU")
        << QList<int>{3, 1};
    // Cost is in UTF-16 units, so 35 emoji fill the 70, while the length counts each emoji as one
    // character.
    QTest::newRow("emoji are two units") << QString::fromUcs4(U"😀").repeated(36) << 160 << QByteArray()
                                         << QList<int>{35, 1} << QStringLiteral("UU") << QList<int>{70, 2};
    QTest::newRow("#chars still bounds")
        << QStringLiteral("a").repeated(161) << 100 << QByteArray() << QList<int>{100, 61}
        << QStringLiteral("GG") << QList<int>{100, 61};
    // The subject is paid for in each part but left out of lengths: the euro and the blank cost 2
    // + 1 = 3, which leaves 157 letters, and the last part costs 3 + 3 = 6.
    QTest::newRow("subject's euro counts two")
        << QStringLiteral("a").repeated(160) << 160 << QByteArray("\x80 ") << QList<int>{157, 3}
        << QStringLiteral("GG") << QList<int>{160, 6};
    // È in the subject makes both parts UCS-2 though the text is plain. Its 2 units leave 68 for
    // text, then 32 + 2 = 34.
    QTest::newRow("subject forces UCS-2") << QStringLiteral("a").repeated(100) << 160 << QByteArray("\xC8 ")
                                          << QList<int>{68, 32} << QStringLiteral("UU") << QList<int>{70, 34};
}

void TestTodaysGateways::cutsByTheNetwork()
{
    QFETCH(QString, text);
    QFETCH(int, max);
    QFETCH(QByteArray, subject);
    QFETCH(QList<int>, lengths);
    QFETCH(QString, encodings);
    QFETCH(QList<int>, units);
    CHttpProvider p;
    p.mode = 1;
    p.counterGsm = true;
    const CSMS m = message(text, max, subject);
    const auto parts = p.DeliveryParts(m);
    QCOMPARE(p.CountParts(m), int(lengths.size()));
    QCOMPARE(int(parts.size()), int(lengths.size()));
    const std::vector<PartRange> ranges = p.AllParts(m);
    QCOMPARE(ranges.size(), parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        QCOMPARE(ranges[i], parts[i].range);
        // range.end is inclusive, so the next part starts one after it. GetPart numbers the parts
        // from 1 and returns the length in characters.
        int start = i == 0 ? 0 : parts[i - 1].range.end + 1;
        int end = -1;
        QCOMPARE(p.GetPart(start, end, m, int(i + 1)), lengths[qsizetype(i)]);
        QCOMPARE(int(parts[i].characters.toUcs4().size()), lengths[qsizetype(i)]);
        QCOMPARE(parts[i].gsm7 ? u'G' : u'U', encodings[qsizetype(i)]);
        QCOMPARE(parts[i].units, units[qsizetype(i)]);
    }
}

// <coding> is 0 for a GSM-7 part and 2 for a UCS-2 one, and only a keyword where the directive is.
void TestTodaysGateways::codingKeyword()
{
    CHttpProvider p;
    p.mode = 1;
    p.address = "gw";
    p.fields = {{"coding", "<CODING>"}, {"text", "<testo>"}};
    // The separator puts È in a part of its own, so one message shows both codings. È still
    // travels as the Windows-1252 byte C8: the coding tells how the part was counted and doesn't
    // change the charset of the request.
    const CSMS m = message(QStringLiteral("ciao\\\\È"));
    p.counterGsm = true;
    auto parts = p.DeliveryParts(m);
    QCOMPARE(parts.size(), size_t(2));
    QCOMPARE(parts[0].request, QByteArray("http://gw/?coding=0&text=ciao"));
    QCOMPARE(parts[1].request, QByteArray("http://gw/?coding=2&text=%C8"));
    p.counterGsm = false;
    QCOMPARE(p.DeliveryParts(m)[0].request, QByteArray("http://gw/?coding=<CODING>&text=ciao"));
}

void TestTodaysGateways::jsonEscaping_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("plain") << QByteArray("ciao") << QByteArray("\"ciao\"");
    QTest::newRow("quotes") << QByteArray("a\"b") << QByteArray("\"a\\\"b\"");
    QTest::newRow("backslash") << QByteArray("a\\b\\") << QByteArray("\"a\\\\b\\\\\"");
    QTest::newRow("line break") << QByteArray("a\r\nb\t") << QByteArray("\"a\\r\\nb\\t\"");
    QTest::newRow("control bytes") << QByteArray("\x01\x1F\x7F", 3) << QByteArray("\"\\u0001\\u001f\x7F\"");
    // The value would close its string and begin a member x; with its quotes escaped it remains
    // one string.
    QTest::newRow("member breaker") << QByteArray("\",\"x\":\"") << QByteArray("\"\\\",\\\"x\\\":\\\"\"");
    QTest::newRow("UTF-8 stays") << QByteArray("\xC3\xA8\xE2\x82\xAC")
                                 << QByteArray("\"\xC3\xA8\xE2\x82\xAC\"");
    QTest::newRow("slash stays") << QByteArray("a/b") << QByteArray("\"a/b\"");
}

void TestTodaysGateways::jsonEscaping()
{
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, json);
    QCOMPARE(jsonString(utf8), json);
    // And a JSON reader gets back exactly what went in.
    const QJsonDocument doc = QJsonDocument::fromJson("{\"v\":" + json + "}");
    QCOMPARE(doc.object().value(u"v").toString().toUtf8(), utf8);
}

// Whatever the contact, sender or text hold, the body is one object with the members of the field
// lines and their values as rendered; the text is plain (not form-encoded) UTF-8.
void TestTodaysGateways::jsonBodyKeepsItsShape()
{
    RecordingPrompter prompter;
    CHttpProvider p = load("#mode=HTTPPOST\n#body=json\nto=+<intpref><natpref><numero>\nname=<nome>\n"
                           "text=<testo>\nfrom=<mittente>\n",
                           prompter);
    QVERIFY(prompter.boxes().isEmpty());
    // The double backslash cuts the message after the quoted word, so parts[1] starts with the
    // blank before "e". The subject's own blank comes before it, hence the two blanks expected
    // after "2)".
    CSMS m =
        message(QStringLiteral("\"virgolette\" \\\\ e \r\nè ") + QString::fromUcs4(U"😀"), 160, "<subsms>) ");
    // This name must stay inside its JSON string, and the keyword in the sender below must not be
    // rendered again.
    m.destinatario.nome = "\",\"x\":\"";
    m.destinatario.prefissoInt = "39";
    m.nomeMittente = "Mario <testo>";
    const auto parts = p.DeliveryParts(m);
    QCOMPARE(parts.size(), size_t(2));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(parts[1].request, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject o = doc.object();
    // keys() returns the names sorted, not in the order of the field lines. A member added by a
    // value would show up here.
    QCOMPARE(o.keys(), (QStringList{u"from"_qs, u"name"_qs, u"text"_qs, u"to"_qs}));
    QCOMPARE(o[u"to"].toString(), QStringLiteral("+393471234567"));
    QCOMPARE(o[u"name"].toString(), QStringLiteral("\",\"x\":\""));
    QCOMPARE(o[u"text"].toString(), QStringLiteral("2)  e \r\nè ") + QString::fromUcs4(U"😀"));
    QCOMPARE(o[u"from"].toString(), QStringLiteral("Mario <testo>"));
}

// #charset=utf-8: the text (every character of it) and the values as UTF-8, escaped byte by byte.
void TestTodaysGateways::utf8Form()
{
    RecordingPrompter prompter;
    // In the section \xE8 is a Windows-1252 byte; the request holds it as the UTF-8 pair C3 A8.
    CHttpProvider p =
        load("#mode=HTTPGET\n#address=gw\n#charset=UTF-8\nname=<nome>\nfix=\xE8\ntext=<testo>\n", prompter);
    CSMS m = message(QStringLiteral("è€ Ж"));
    m.destinatario.nome = "Andr\xE9";
    // The name and the fixed text appear as raw UTF-8 bytes, whereas the message text is
    // percent-escaped: € gives %E2%82%AC and the blank gives "+".
    QCOMPARE(p.DeliveryParts(m)[0].request,
             QByteArray("http://gw/?name=Andr\xC3\xA9&fix=\xC3\xA8&text=%C3%A8%E2%82%AC+%D0%96"));
    // Folding works on characters, before they become UTF-8 bytes: è turns into e, while € and Ж
    // keep their encoding.
    p.charsMode = 2;
    QCOMPARE(p.DeliveryParts(m)[0].request,
             QByteArray("http://gw/?name=Andr\xC3\xA9&fix=\xC3\xA8&text=e%E2%82%AC+%D0%96"));
    // A testoEsteso that no longer stands behind testo (the text was changed by something that knew
    // only testo) is not used: testo is what is sent.
    m.testo = "altro";
    QCOMPARE(p.DeliveryParts(m)[0].request,
             QByteArray("http://gw/?name=Andr\xC3\xA9&fix=\xC3\xA8&text=altro"));
}

// Every directive read into its field; a header or Basic authentication with the credentials asks
// for them; secret headers are marked; CR and LF never reach a header.
void TestTodaysGateways::directives()
{
    RecordingPrompter prompter;
    // The blank after the comma in #okstatus is skipped, and a single code becomes a range of
    // itself, 302 to 302. #okjson is split at the equals sign into path and value.
    CHttpProvider p =
        load("#mode=HTTPSPOST\n#charset=utf-8\n#body=JSON\n#header=Authorization: Bearer <password>\n"
             "#header=X-Client: <nome>\n#okstatus=200-299, 302\n#okjson=data.status=queued\n#cafile=ca.pem\n"
             "#counter=gsm\ntext=<testo>\n",
             prompter);
    QVERIFY(prompter.boxes().isEmpty());
    // needsLogin is set although there is no #auth line, because a header holds <password>.
    QVERIFY(p.utf8 && p.jsonBody && p.counterGsm && p.needsLogin && !p.basicAuth);
    QCOMPARE(p.headers, (QList<QByteArray>{"Authorization: Bearer <password>", "X-Client: <nome>"}));
    QCOMPARE(p.okStatus, (QList<std::pair<int, int>>{{200, 299}, {302, 302}}));
    QCOMPARE(p.okJsonPath, QByteArray("data.status"));
    QCOMPARE(p.okJsonValue, QByteArray("queued"));
    QCOMPARE(p.caFile, QByteArray("ca.pem"));

    CSMS m = message(QStringLiteral("x"));
    m.password = "t0k\r\nX-Evil: 1";
    m.login = "io";
    m.destinatario.nome = "Anna\r\nHost: x";
    p.basicAuth = true;
    const QList<CHttpProvider::Header> h = p.headersOfPart(m, 1, 1);
    QCOMPARE(h.size(), 3);
    // CR and LF are dropped, not replaced, so the rest of the value runs on in the same line and
    // can't begin a header of its own.
    QCOMPARE(h[0].line, QByteArray("Authorization: Bearer t0kX-Evil: 1"));
    QVERIFY(h[0].secret);
    QCOMPARE(h[1].line, QByteArray("X-Client: AnnaHost: x"));
    QVERIFY(!h[1].secret);
    // Login and password go in unchanged, line break included, since Base64 turns them into
    // characters that can't break the line.
    QCOMPARE(h[2].line, "Authorization: Basic " + QByteArray("io:t0k\r\nX-Evil: 1").toBase64());
    QVERIFY(h[2].secret);

    const CHttpProvider basic = load("#mode=HTTPPOST\n#auth=basic\ntext=<testo>\n", prompter);
    QVERIFY(basic.basicAuth && basic.needsLogin);
    // Neither header uses the credentials, so no login is asked for. The second shows that the
    // name Authorization is recognised in lower case too.
    const CHttpProvider plain =
        load("#mode=HTTPPOST\n#header=X-Client: <nome>\n#header=authorization: Bearer "
             "abc\ntext=<testo>\n",
             prompter);
    QVERIFY(!plain.needsLogin);
    const QList<CHttpProvider::Header> written = plain.headersOfPart(m, 1, 1);
    QCOMPARE(written.size(), 2);
    QVERIFY(!written[0].secret);
    QVERIFY(written[1].secret); // a token written in the file is still a secret
}

// A directive of ours with a value that makes no sense is an incoherent line, left out; the rest of
// the section still loads.
void TestTodaysGateways::badValues_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("charset") << QByteArray("#charset=latin9");
    // badValues puts each row into an HTTPGET section, which has no body to hold JSON.
    QTest::newRow("json body in a GET") << QByteArray("#body=json");
    QTest::newRow("body") << QByteArray("#body=xml");
    QTest::newRow("header without colon") << QByteArray("#header=Authorization Bearer x");
    QTest::newRow("header name with a blank") << QByteArray("#header=X Y: 1");
    QTest::newRow("auth") << QByteArray("#auth=digest");
    QTest::newRow("okstatus") << QByteArray("#okstatus=2xx");
    QTest::newRow("okstatus backwards") << QByteArray("#okstatus=299-200");
    QTest::newRow("okjson") << QByteArray("#okjson=queued");
    QTest::newRow("cafile") << QByteArray("#cafile=");
    QTest::newRow("counter") << QByteArray("#counter=septets");
}

void TestTodaysGateways::badValues()
{
    QFETCH(QByteArray, line);
    RecordingPrompter prompter;
    const CHttpProvider p = load("#mode=HTTPGET\n" + line + "\n#chars=99\ntext=<testo>\n", prompter);
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral(
                                   "File di configurazione incoerente nella riga 4.\nCorreggere l'errore o "
                                   "eliminare il file")});
    QCOMPARE(p.chars, 99);
    QVERIFY(!p.utf8 && !p.jsonBody && p.headers.isEmpty() && !p.basicAuth && p.okStatus.isEmpty() &&
            p.okJsonPath.isEmpty() && p.caFile.isEmpty() && !p.counterGsm);
}

// Success by status (a status of 400 or more never) and by a JSON member.
void TestTodaysGateways::success_data()
{
    QTest::addColumn<QByteArray>("okstatus");
    QTest::addColumn<QByteArray>("okjson");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("any status below 400") << QByteArray() << QByteArray() << 299 << QByteArray() << true;
    QTest::newRow("404") << QByteArray() << QByteArray() << 404 << QByteArray() << false;
    QTest::newRow("in range") << QByteArray("200-299,302") << QByteArray() << 201 << QByteArray() << true;
    QTest::newRow("single code") << QByteArray("200-299,302") << QByteArray() << 302 << QByteArray() << true;
    QTest::newRow("outside") << QByteArray("200-299,302") << QByteArray() << 301 << QByteArray() << false;
    QTest::newRow("error status listed")
        << QByteArray("400-499") << QByteArray() << 401 << QByteArray() << false;
    QTest::newRow("member") << QByteArray() << QByteArray("data.status=queued") << 200
                            << QByteArray("{\"data\":{\"status\":\"queued\"}}") << true;
    QTest::newRow("member differs in case") << QByteArray() << QByteArray("data.status=queued") << 200
                                            << QByteArray("{\"data\":{\"status\":\"Queued\"}}") << false;
    // data is a string here, so the step to status finds no member; the value of data must not be
    // taken in its place.
    QTest::newRow("path through a string") << QByteArray() << QByteArray("data.status=queued") << 200
                                           << QByteArray("{\"data\":\"queued\"}") << false;
    // The reply equals the directive letter for letter, but it is parsed as JSON and not searched
    // as text.
    QTest::newRow("not JSON") << QByteArray() << QByteArray("state=Pending") << 200
                              << QByteArray("state=Pending") << false;
    QTest::newRow("array") << QByteArray() << QByteArray("state=Pending") << 200 << QByteArray("[1]")
                           << false;
    QTest::newRow("top member") << QByteArray() << QByteArray("state=Pending") << 200
                                << QByteArray("{\"id\":3,\n\"state\":\"Pending\"}\n") << true;
    // Numbers and booleans are compared through their text: 0 matches "0", and true matches
    // "true".
    QTest::newRow("number") << QByteArray() << QByteArray("code=0") << 200 << QByteArray("{\"code\":0}")
                            << true;
    QTest::newRow("boolean") << QByteArray() << QByteArray("ok=true") << 200 << QByteArray("{\"ok\":true}")
                             << true;
    QTest::newRow("both, status fails")
        << QByteArray("201") << QByteArray("ok=true") << 200 << QByteArray("{\"ok\":true}") << false;
}

void TestTodaysGateways::success()
{
    QFETCH(QByteArray, okstatus);
    QFETCH(QByteArray, okjson);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(bool, accepted);
    RecordingPrompter prompter;
    QByteArray section = "#mode=HTTPPOST\n";
    // An empty column leaves its directive out, so the provider is tested without that condition.
    if (!okstatus.isEmpty())
        section += "#okstatus=" + okstatus + '\n';
    if (!okjson.isEmpty())
        section += "#okjson=" + okjson + '\n';
    const CHttpProvider p = load(section + "text=<testo>\n", prompter);
    // A directive with a bad value would be left out and the row would test the default instead,
    // so there must be no warning.
    QVERIFY(prompter.boxes().isEmpty());
    // Both conditions must hold. Without #okjson an empty reply passes, which lets the status rows
    // leave it out.
    QCOMPARE(p.statusAccepted(status) && p.jsonAccepted(reply), accepted);
}

BREVO_TEST_MAIN(TestTodaysGateways)
#include "tst_todaysgateways.moc"
