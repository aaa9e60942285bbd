/*
 * Checks how a template with <keyword> placeholders becomes the bytes a provider sends, and how
 * providers are copied, compared and looked up by name. Rendering and text encoding are tested on
 * tables of input and expected output; above them, whole HTTP requests are built from a message,
 * cut into parts and compared byte for byte. A fixed contact, message and provider feed these
 * tests, so changing a fixture value means changing expected strings in several places.
 */
#include "common/TestEnvironment.h"
#include "providers/CHttpProvider.h"
#include "providers/CMailProvider.h"
#include "providers/CProviderRef.h"
#include "providers/RenderTemplate.h"
#include "providers/TemplateShape.h"
#include "records/CSMS.h"

#include <QRandomGenerator>

namespace {

Cellulare recipient()
{
    Cellulare c;
    c.nome = "Anna Bi";
    c.prefissoInt = "39";
    c.prefissoOp = "347";
    c.numero = "1234567";
    return c;
}

// n is the number of parts and k the part at hand: with the defaults <nofsms> gives 3 and <subsms>
// gives 2. In the call the password comes before the login.
QByteArray render(const QByteArray& tmpl, const QByteArray& text = "T", int n = 3, int k = 2)
{
    return RenderTemplate(tmpl, recipient(), text, n, k, "Mario Rossi", "pw", "lg");
}

// The subject holds keywords itself and renders to "1/1 ". Those 4 characters and the 12 of the
// text stay far below 160, so the message is one part. The blank after \xe8 also ends the hex
// escape.
CSMS worked()
{
    CSMS m;
    m.destinatario = recipient();
    m.nomeMittente = "Mario";
    m.argomento = "<subsms>/<nofsms> ";
    m.testo = "ciao \xe8 tardi";
    m.caratteriMax = 160;
    return m;
}

// charsMode 2 folds accented letters, so requests hold "e" where the text has \xe8. Mode 1 puts
// the fields into the URL, mode 3 into the body.
CHttpProvider workedProvider(int mode)
{
    CHttpProvider p;
    p.mode = mode;
    p.charsMode = 2;
    p.address = "gw.example";
    p.page = "send.php";
    p.fields = {{"num", "<natpref><numero>"}, {"testo", "<testo>"}, {"from", "<mittente>"}};
    return p;
}

} // namespace

// Qt Test runs a slot ending in _data first, then its partner once for each row of the table. The
// names and types of the columns must match in the two.
class TestRendering : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void renderTemplate_data();
    void renderTemplate();
    void shapeLengthIsRenderedLength();
    void encodeText_data();
    void encodeText();
    void requests_data();
    void requests();
    void requestOfEveryPart();
    void requestValuesCannotChangeTheForm();
    void cloneAndRef();
};

void TestRendering::renderTemplate_data()
{
    QTest::addColumn<QByteArray>("tmpl");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("rendered");

    QTest::newRow("every keyword")
        << QByteArray("<number>|<numero>|<intpref>|<natpref>|<oppref>|<login>|<password>|<name>|<nome>|"
                      "<destinatario>|<text>|<testo>|<sender>|<mittente>|<subsms>|<nofsms>")
        << QByteArray("T")
        << QByteArray(
               "1234567|1234567|39|347|347|lg|pw|Anna Bi|Anna Bi|Anna Bi|T|T|Mario Rossi|Mario Rossi|2|3");
    QTest::newRow("any case") << QByteArray("<NUMERO><TeStO>") << QByteArray("T") << QByteArray("1234567T");
    QTest::newRow("unknown keyword stays") << QByteArray("<foo>") << QByteArray("T") << QByteArray("<foo>");
    // The candidate that starts at the first "<" is no keyword, but the scan must not skip past
    // its end, or the <text> inside it would be missed.
    QTest::newRow("scan restarts inside a failed candidate")
        << QByteArray("<a<text>") << QByteArray("T") << QByteArray("<aT");
    QTest::newRow("brackets around") << QByteArray("<<text>>") << QByteArray("T") << QByteArray("<T>");
    QTest::newRow("no closing bracket")
        << QByteArray("x<numero") << QByteArray("T") << QByteArray("x<numero");
    QTest::newRow("closing bracket before") << QByteArray("><text><") << QByteArray("T") << QByteArray(">T<");
    QTest::newRow("empty candidate") << QByteArray("<>") << QByteArray("T") << QByteArray("<>");
    QTest::newRow("blank inside") << QByteArray("< text>") << QByteArray("T") << QByteArray("< text>");
    // Rendering is a single pass over the template, so a keyword typed into a message can't pull
    // in other data.
    QTest::newRow("keywords in values are not rendered again")
        << QByteArray("<sender><testo>") << QByteArray("<numero>") << QByteArray("Mario Rossi<numero>");
    QTest::newRow("empty") << QByteArray() << QByteArray("T") << QByteArray();
}

void TestRendering::renderTemplate()
{
    QFETCH(QByteArray, tmpl);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, rendered);
    QCOMPARE(render(tmpl, text), rendered);
}

void TestRendering::shapeLengthIsRenderedLength()
{
    // Counting measures subjects through their shape; it must agree with rendering byte for byte.
    const QList<QByteArray> pieces = {
        "<",         ">",        "<text>",    "<TESTO>",        "<subsms>", "<nofsms>", "<numero>",
        "<name>",    "<login",   "password>", "<password>",     "x",        " ",        "<mittente>",
        "<intpref>", "<oppref>", "<natpref>", "<destinatario>", "<nome>"};
    // The fixed seed repeats the same templates on each run. Pieces such as "<login" and
    // "password>" can join with a neighbour into a keyword or stay plain text.
    QRandomGenerator rng(7);
    for (int i = 0; i < 3000; ++i) {
        QByteArray tmpl;
        for (int j = int(rng.bounded(12)); j > 0; --j)
            tmpl += pieces[int(rng.bounded(pieces.size()))];
        const QByteArray text(int(rng.bounded(50)), 't');
        // n runs from -5 to 1994, so the width of the number varies and a minus sign has to be
        // counted too.
        const int n = int(rng.bounded(2000)) - 5;
        const int k = int(rng.bounded(2000));
        const QByteArray rendered = RenderTemplate(tmpl, recipient(), text, n, k, "snd", "pwd!", "l");
        // 3, 4 and 1 are the lengths of "snd", "pwd!" and "l" above and must change together with
        // them.
        const qint64 length = TemplateShape(tmpl).renderedLength(recipient(), text.size(), n, k, 3, 4, 1);
        if (length != rendered.size())
            QFAIL("template \"" + tmpl + "\": " + QByteArray::number(length) + " against \"" + rendered +
                  '"');
    }
}

void TestRendering::encodeText_data()
{
    QTest::addColumn<int>("charsMode");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("encoded");

    QTest::newRow("accent kept") << 1 << QByteArray("\xe8") << QByteArray("%E8");
    QTest::newRow("accent folded") << 2 << QByteArray("\xe8") << QByteArray("e");
    QTest::newRow("every folded letter")
        << 2 << QByteArray("\xe8\xe9\xf2\xe0\xec\xf9\xb0\xe7") << QByteArray("eeoaiuoc");
    QTest::newRow("capitals never folded") << 2 << QByteArray("\xc8\xc0") << QByteArray("%C8%C0");
    QTest::newRow("other modes do not fold") << 3 << QByteArray("\xe0") << QByteArray("%E0");
    QTest::newRow("line break") << 1 << QByteArray("a\r\nb") << QByteArray("a++b");
    QTest::newRow("controls and blank") << 1 << QByteArray("\x01\t\x1f ") << QByteArray("++++");
    QTest::newRow("unreserved are escaped too") << 1 << QByteArray("-._*~") << QByteArray("%2D%2E%5F%2A%7E");
    QTest::newRow("letters and digits") << 1 << QByteArray("AZaz09") << QByteArray("AZaz09");
    QTest::newRow("query characters") << 1 << QByteArray("&=?+%#/") << QByteArray("%26%3D%3F%2B%25%23%2F");
    // The length is given because a C string would end at the zero byte. 0x7F is escaped, unlike
    // the controls below 0x20, which become "+".
    QTest::newRow("high and low") << 1 << QByteArray("\x7f\xff\x00", 3) << QByteArray("%7F%FF%00");
}

void TestRendering::encodeText()
{
    QFETCH(int, charsMode);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, encoded);
    QCOMPARE(EncodeText(charsMode, text), encoded);
}

void TestRendering::requests_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("request");

    const QByteArray f = "num=3471234567&testo=1%2F1+ciao+e+tardi&from=Mario";
    QTest::newRow("POST body") << 3 << false << 80 << f;
    // The port is left out when it is the default of the scheme, 80 for http and 443 for https, so
    // port 80 over TLS is written. The POST rows expect the body alone, where neither port nor
    // scheme shows.
    QTest::newRow("GET, port 80") << 1 << false << 80 << "http://gw.example/send.php?" + f;
    QTest::newRow("GET, port 8080") << 1 << false << 8080 << "http://gw.example:8080/send.php?" + f;
    QTest::newRow("GET over TLS") << 1 << true << 443 << "https://gw.example/send.php?" + f;
    QTest::newRow("GET over TLS, port 80") << 1 << true << 80 << "https://gw.example:80/send.php?" + f;
    QTest::newRow("POST over TLS") << 3 << true << 443 << f;
}

void TestRendering::requests()
{
    QFETCH(int, mode);
    QFETCH(bool, tls);
    QFETCH(int, port);
    QFETCH(QByteArray, request);

    CHttpProvider p = workedProvider(mode);
    p.tls = tls;
    p.port = port;
    const CSMS m = worked();
    QCOMPARE(p.CountParts(m), 1);
    const auto parts = p.DeliveryParts(m);
    // A failed QCOMPARE leaves the function, so this check also guards the access to parts[0]
    // below.
    QCOMPARE(parts.size(), size_t(1));
    QCOMPARE(parts[0].subject, QByteArray("1/1 "));
    QCOMPARE(parts[0].request, request);
    QCOMPARE(p.requestOfPart(m, 1, 1, parts[0].subject, parts[0].text), request);
}

void TestRendering::requestOfEveryPart()
{
    CHttpProvider p;
    p.mode = 1;
    p.address = "<nome>.example"; // keywords anywhere in the URL are filled in
    p.page = "p";
    p.fields = {{"t", "<testo>"}, {"k", "<subsms>"}, {"who", "<mittente>"}};
    CSMS m = worked();
    m.argomento = "<subsms>) ";
    m.nomeMittente = "Mario Rossi"; // not encoded: it reaches the request with its blank
    // The subject "1) " takes 3 of the 8 characters and leaves 5 for text: 14 letters give abcde,
    // fghij and klmn.
    m.caratteriMax = 8;
    m.testo = "abcdefghijklmn";
    QByteArrayList requests;
    for (const auto& part : p.DeliveryParts(m))
        requests << part.request;
    QCOMPARE(requests, (QByteArrayList{"http://Anna Bi.example/p?t=1%29+abcde&k=1&who=Mario Rossi",
                                       "http://Anna Bi.example/p?t=2%29+fghij&k=2&who=Mario Rossi",
                                       "http://Anna Bi.example/p?t=3%29+klmn&k=3&who=Mario Rossi"}));

    // Without page and fields a GET template still has its slash and question mark, while a POST
    // template is empty.
    CHttpProvider bare;
    bare.mode = 1;
    bare.address = "h";
    QCOMPARE(bare.requestTemplate(), QByteArray("http://h/?"));
    bare.mode = 3;
    QCOMPARE(bare.requestTemplate(), QByteArray());
}

void TestRendering::requestValuesCannotChangeTheForm()
{
    // A name or a password with "&", "=" or "+" would add a field, or reach the gateway changed.
    CHttpProvider p;
    p.fields = {{"to", "<nome>"}, {"pw", "<password>"}, {"u", "<login>"}, {"t", "<testo>"}};
    CSMS m = worked();
    m.argomento.clear();
    m.testo = "a&b";
    m.destinatario.nome = "Anna&admin=1";
    m.password = "p+w%20#?";
    m.login = "line\r\nX-Header: 1";
    // The percent sign is escaped too, so "%20" in the password becomes %2520 and arrives as
    // typed. In the login CR and LF become %0D and %0A while blank and colon stay; EncodeText
    // would turn the line break and the blank into "+".
    QCOMPARE(p.DeliveryParts(m).at(0).request,
             QByteArray("to=Anna%26admin%3D1&pw=p%2Bw%2520%23%3F&u=line%0D%0AX-Header: 1&t=a%26b"));
    // Subjects and mail addresses are not form values: they render as they are.
    QCOMPARE(RenderTemplate("<nome>", m.destinatario, {}, 0, 0, {}, {}, {}), QByteArray("Anna&admin=1"));
}

void TestRendering::cloneAndRef()
{
    auto http = std::make_unique<CHttpProvider>(workedProvider(1));
    http->name = "Blu";
    http->okString = "OK";
    http->delay = 5;
    http->needsLogin = true;
    http->tls = true;
    // The reference takes over the object, so http is empty from here on. Copying a reference
    // clones the provider: the copy has another address but equal fields.
    const CProviderRef a(std::move(http));
    const CProviderRef copy = a;
    QVERIFY(copy.get() != a.get());
    const auto* c = dynamic_cast<const CHttpProvider*>(copy.get());
    QVERIFY(c);
    QCOMPARE(c->fields, dynamic_cast<const CHttpProvider*>(a.get())->fields);
    QCOMPARE(c->okString, QByteArray("OK"));
    QCOMPARE(c->delay, 5);
    QCOMPARE(c->charsMode, 2);
    QVERIFY(c->needsLogin && c->tls);

    auto mailP = std::make_unique<CMailProvider>();
    mailP->name = "BLU";
    mailP->countSubjectLength = true;
    mailP->address = "<numero>@x";
    CProviderRef b(std::move(mailP));
    QVERIFY(a == b); // names equal ignoring case, whatever the kind
    const CProviderRef empty;
    QVERIFY(empty == CProviderRef());
    QVERIFY(!(empty == a));
    QVERIFY(!(a == empty));

    b = a; // replaces the mail provider by a clone of the HTTP one
    QCOMPARE(b->GetMode(), 1);
    b = empty;
    QVERIFY(!b);

    CMailProvider m;
    m.name = "Posta";
    m.chars = 90;
    m.countSubjectLength = true;
    m.subject = "S";
    m.address = "a";
    const auto mclone = m.Clone();
    const auto* mm = dynamic_cast<const CMailProvider*>(mclone.get());
    QVERIFY(mm);
    QCOMPARE(mm->chars, 90);
    QVERIFY(mm->countSubjectLength);
    QCOMPARE(mm->subject, QByteArray("S"));
    QCOMPARE(mm->address, QByteArray("a"));

    ProviderList list;
    // The size is read before the element is added, so port records the position: Rosso 0, blu 1,
    // BLU 2. It tells apart the two entries that match "Blu".
    for (const char* name : {"Rosso", "blu", "BLU"}) {
        auto p = std::make_unique<CHttpProvider>();
        p->name = name;
        p->port = int(list.size());
        list.emplace_back(std::move(p));
    }
    const auto* found = dynamic_cast<const CHttpProvider*>(FindProvider(list, "Blu"));
    QVERIFY(found);
    QCOMPARE(found->port, 1); // the first of two names that differ in case wins
    QVERIFY(!FindProvider(list, "Verde"));
}

// The Q_OBJECT class is declared in a .cpp file, so the output of moc has to be included here,
// after the class.
BREVO_TEST_MAIN(TestRendering)
#include "tst_rendering.moc"
