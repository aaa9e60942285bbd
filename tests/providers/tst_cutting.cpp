#include "common/TestEnvironment.h"
#include "providers/CHttpProvider.h"
#include "providers/CMailProvider.h"
#include "providers/RenderTemplate.h"
#include "providers/SubjectOverhead.h"
#include "records/CSMS.h"

#include <QRandomGenerator>

namespace {

CSMS message(const QByteArray& text, int max, bool atSpaces, bool dropLeading, const QByteArray& subject = {})
{
    CSMS m;
    m.testo = text;
    m.caratteriMax = max;
    m.spezzaSuSpazi = atSpaces;
    m.eliminaSpaziIniziali = dropLeading;
    m.argomento = subject;
    return m;
}

QByteArrayList texts(const CSMS& m, const std::vector<PartRange>& ranges)
{
    QByteArrayList out;
    for (const PartRange& r : ranges)
        out << m.testo.mid(r.start, r.end - r.start + 1);
    return out;
}

// The cut with no subject, straight from NextPart.
QByteArrayList nextParts(const CSMS& m)
{
    QByteArrayList out;
    int start = 0;
    int end = -1;
    while (end != m.testo.size() - 1) {
        const int len = m.NextPart(start, end, 0);
        if (len == 0)
            break;
        if (len != end - start + 1)
            qFatal("NextPart returned %d for %d..%d", len, start, end);
        out << m.testo.mid(start, len);
        start = end + 1;
    }
    return out;
}

} // namespace

class TestCutting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cuts_data();
    void cuts();
    void numberedSubject_data();
    void numberedSubject();
    void subjectLongerThanMax();
    void subjectWithTheText();
    void mailCounting_data();
    void mailCounting();
    void mailDeliveryParts();
    void baseProviderFindsNothing();
    void allPartsMatchesPartByPart();
    void wholeText_data();
    void wholeText();
    void deliveryAgreesWithCount();
};

void TestCutting::cuts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<bool>("atSpaces");
    QTest::addColumn<bool>("dropLeading");
    QTest::addColumn<QByteArrayList>("parts");

    const QByteArray ciao = "ciao a tutti quanti voi";
    QTest::newRow("hard cut") << ciao << 10 << false << false
                              << QByteArrayList{"ciao a tut", "ti quanti ", "voi"};
    QTest::newRow("at spaces") << ciao << 10 << true << false
                               << QByteArrayList{"ciao a", " tutti", " quanti", " voi"};
    QTest::newRow("drop leading") << ciao << 10 << false << true
                                  << QByteArrayList{"ciao a tut", "ti quanti ", "voi"};
    QTest::newRow("both flags") << ciao << 10 << true << true
                                << QByteArrayList{"ciao a", "tutti", "quanti voi"};
    // The blank after "aa bb" is the first character that does not fit: never a break.
    QTest::newRow("blank just past the limit")
        << QByteArray("aa bb cc") << 5 << true << false << QByteArrayList{"aa", " bb", " cc"};
    QTest::newRow("blank just past the limit, both")
        << QByteArray("aa bb cc") << 5 << true << true << QByteArrayList{"aa", "bb cc"};
    QTest::newRow("double separator")
        << QByteArray("uno\\\\due\\tre") << 160 << false << false << QByteArrayList{"uno", "due", "tre"};
    QTest::newRow("part ending at a separator still breaks at a blank")
        << QByteArray("hello world\\next") << 160 << true << true << QByteArrayList{"hello", "world", "next"};
    QTest::newRow("separator at the end")
        << QByteArray("abc\\") << 160 << false << false << QByteArrayList{"abc"};
    QTest::newRow("empty text") << QByteArray() << 10 << true << true << QByteArrayList{};
    QTest::newRow("exactly the maximum")
        << QByteArray("aaaa bbbb") << 9 << true << true << QByteArrayList{"aaaa bbbb"};
    QTest::newRow("long word cut hard")
        << QByteArray("abcdefghijkl") << 5 << true << true << QByteArrayList{"abcde", "fghij", "kl"};
    QTest::newRow("blank at the start is no break")
        << QByteArray(" abcdef") << 4 << true << false << QByteArrayList{" abc", "def"};
    QTest::newRow("trailing blanks stay")
        << QByteArray("ab   ") << 10 << true << true << QByteArrayList{"ab   "};
    QTest::newRow("leading separators")
        << QByteArray("\\\\abc") << 10 << false << false << QByteArrayList{"abc"};
    QTest::newRow("only separators and blanks")
        << QByteArray("\\ \\  ") << 10 << true << true << QByteArrayList{};
    QTest::newRow("blanks kept without dropping")
        << QByteArray("\\ \\  ") << 10 << true << false << QByteArrayList{" ", "  "};
    QTest::newRow("line break counts two")
        << QByteArray("ab\r\ncd") << 3 << false << false << QByteArrayList{"ab\r", "\ncd"};
    QTest::newRow("maximum of zero") << QByteArray("abc") << 0 << true << true << QByteArrayList{};
    QTest::newRow("huge maximum") << QByteArray("abc def") << INT_MAX << true << true
                                  << QByteArrayList{"abc def"};
}

void TestCutting::cuts()
{
    QFETCH(QByteArray, text);
    QFETCH(int, max);
    QFETCH(bool, atSpaces);
    QFETCH(bool, dropLeading);
    QFETCH(QByteArrayList, parts);

    const CSMS m = message(text, max, atSpaces, dropLeading);
    QCOMPARE(nextParts(m), parts);

    CHttpProvider http;
    QCOMPARE(http.CountParts(m), parts.size());
    QCOMPARE(texts(m, http.PartsOneByOne(m)), parts);
    QCOMPARE(texts(m, http.AllParts(m)), parts);
    QByteArrayList delivered;
    for (const auto& p : http.DeliveryParts(m))
        delivered << p.text;
    QCOMPARE(delivered, parts);

    CMailProvider mail; // without the subject's room it cuts exactly the same
    QCOMPARE(mail.CountParts(m), parts.size());
    QCOMPARE(texts(m, mail.AllParts(m)), parts);
}

void TestCutting::numberedSubject_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArrayList>("sms");         // subject and part, as delivery sends them
    QTest::addColumn<QList<int>>("colouredLengths"); // GetPart for k = 1, 2, ...

    QTest::newRow("three parts") << QByteArray("abcdefghijklmnop") << 10 << 3
                                 << QByteArrayList{"1/3 abcdef", "2/3 ghijkl", "3/3 mnop"}
                                 << QList<int>{6, 6, 4};
    // "0/0 " and "0/9 " are as long: no second pass.
    QByteArrayList nine;
    for (int k = 1; k <= 9; ++k)
        nine << QByteArray::number(k) + "/9 xxxxxx";
    QTest::newRow("nine parts") << QByteArray(54, 'x') << 10 << 9 << nine << QList<int>(9, 6);
    // "0/0 " leaves 6 characters: ten parts. "0/10 " leaves 5: twelve. But delivery numbers part k
    // "k/n ": from the tenth on one character less, so twelve would deliver thirteen ("13/12").
    // Thirteen has as many digits as twelve and cuts thirteen: that is the count.
    QByteArrayList thirteen;
    for (int k = 1; k <= 9; ++k)
        thirteen << QByteArray::number(k) + "/13 xxxxx";
    thirteen << "10/13 xxxx"
             << "11/13 xxxx"
             << "12/13 xxxx"
             << "13/13 xxx";
    QTest::newRow("count gains a digit")
        << QByteArray(60, 'x') << 10 << 13 << thirteen << (QList<int>(9, 5) << 4 << 4 << 4 << 3);
    // The passes count 65 with room 12 and then 11; delivered as "k/65 " that is 71 parts, and 71
    // has as many digits: the count.
    QByteArrayList seventyOne;
    QList<int> lengths71;
    for (int k = 1, left = 711; k <= 71; ++k) {
        const QByteArray subject = QByteArray::number(k) + "/71 ";
        const int len = qMin(left, 16 - int(subject.size()));
        seventyOne << subject + QByteArray(len, 'x');
        lengths71 << len;
        left -= len;
    }
    QTest::newRow("two digits, the parts from ten on shorter")
        << QByteArray(711, 'x') << 16 << 71 << seventyOne << lengths71;
}

void TestCutting::numberedSubject()
{
    QFETCH(QByteArray, text);
    QFETCH(int, max);
    QFETCH(int, count);
    QFETCH(QByteArrayList, sms);
    QFETCH(QList<int>, colouredLengths);

    const CSMS m = message(text, max, true, true, "<subsms>/<nofsms> ");
    CHttpProvider http;
    QCOMPARE(http.CountParts(m), count);
    QByteArrayList delivered;
    for (const auto& p : http.DeliveryParts(m))
        delivered << p.subject + p.text;
    QCOMPARE(delivered, sms);
    const auto parts = http.AllParts(m);
    QCOMPARE(parts, http.PartsOneByOne(m));
    QList<int> lengths;
    for (const PartRange& r : parts)
        lengths << r.end - r.start + 1;
    QCOMPARE(lengths, colouredLengths);
}

void TestCutting::subjectLongerThanMax()
{
    CHttpProvider http;
    const CSMS over = message("some text", 5, true, true, "a long subject");
    QCOMPARE(http.CountParts(over), 0);
    QVERIFY(http.AllParts(over).empty());
    QVERIFY(http.DeliveryParts(over).empty());
    int start = 0, end = -1;
    QCOMPARE(http.GetPart(start, end, over, 1), 0);

    const CSMS equal = message("some text", 5, true, true, "12345");
    QCOMPARE(SubjectOverhead(equal, {}, 0, 0), 5);
    QCOMPARE(http.CountParts(equal), 0);
}

void TestCutting::subjectWithTheText()
{
    // The counting passes measure the text keywords as the whole text, delivery as empty. The count
    // and the colouring follow delivery: one part, not the four the passes find.
    const CSMS m = message("abcdefgh", 10, false, false, "<testo>");
    QCOMPARE(SubjectOverhead(m, m.testo, 0, 0), 8);
    CHttpProvider http;
    QCOMPARE(http.CountParts(m), 1);
    QCOMPARE(texts(m, http.AllParts(m)), QByteArrayList{"abcdefgh"});
    QCOMPARE(http.AllParts(m), http.PartsOneByOne(m));
    QCOMPARE(http.DeliveryParts(m).size(), size_t(1));

    // Measured as the whole text, this subject would leave no room at all; delivered, it is empty.
    CSMS big = message(QByteArray(100000, 'a'), 160, true, true, "<text><testo>");
    QCOMPARE(SubjectOverheadLength(big, big.testo.size(), 1, 1), 200000);
    QCOMPARE(http.CountParts(big), 625);
    QCOMPARE(http.AllParts(big).size(), size_t(625));
}

void TestCutting::mailCounting_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<bool>("countSubject");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("lengths"); // of the parts GetPart finds for k = 1, 2, ...

    QTest::newRow("300 characters, subject not counted")
        << QByteArray(300, 'a') << 160 << false << QByteArray("<subsms>/<nofsms> ") << QByteArray() << 2
        << QList<int>{160, 140};
    // Pass 1 with "1/0 " (4): ten parts; "1/10 " is longer, so pass 2 measures "k/k ": 11. Sent as
    // "k/11 " the mails are 13, and "k/13 " cuts 13 again: the count.
    QTest::newRow("second pass") << QByteArray(60, 'a') << 10 << true << QByteArray("<subsms>/<nofsms> ")
                                 << QByteArray() << 13 << QList<int>{5, 5, 5, 5, 5, 5, 5, 5, 5, 4, 4, 4, 3};
    // Pass 2 measures the subject without the password (7 parts); every mail carries it, so the
    // count follows the mails: "xyz" k 14 leaves 4, then 3.
    QTest::newRow("second pass without credentials")
        << QByteArray(50, 'a') << 10 << true << QByteArray("<password><subsms><nofsms>") << QByteArray("xyz")
        << 14 << QList<int>{4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 2};
    // No number of parts in the subject, so pass 1 is the count (123); but "[k]" grows with k, and
    // the mails are 9 of 9 characters, 90 of 8 and 43 of at most 7.
    QTest::newRow("part number only")
        << QByteArray(1100, 'a') << 12 << true << QByteArray("[<subsms>]") << QByteArray() << 142
        << (QList<int>(9, 9) << QList<int>(90, 8) << QList<int>(42, 7) << 5);
    QTest::newRow("one character") << QByteArray("a") << 160 << true << QByteArray("Ciao") << QByteArray()
                                   << 1 << QList<int>{1};
    QTest::newRow("blank tail makes no part")
        << QByteArray("abcde     ") << 5 << false << QByteArray() << QByteArray() << 1 << QList<int>{5};
}

void TestCutting::mailCounting()
{
    QFETCH(QByteArray, text);
    QFETCH(int, max);
    QFETCH(bool, countSubject);
    QFETCH(QByteArray, subject);
    QFETCH(QByteArray, password);
    QFETCH(int, count);
    QFETCH(QList<int>, lengths);

    CSMS m = message(text, max, true, true, subject);
    m.password = password;
    CMailProvider mail;
    mail.countSubjectLength = countSubject;
    QCOMPARE(mail.CountParts(m), count);
    const auto parts = mail.AllParts(m);
    QCOMPARE(parts, mail.PartsOneByOne(m));
    QList<int> got;
    for (const PartRange& r : parts)
        got << r.end - r.start + 1;
    QCOMPARE(got, lengths);
}

void TestCutting::mailDeliveryParts()
{
    CSMS m = message(QByteArray(300, 'a'), 160, false, false, "<subsms>/<nofsms> ");
    m.destinatario.numero = "1234567";
    CMailProvider mail;
    mail.address = "<numero>@sms.example";
    const auto parts = mail.DeliveryParts(m);
    QCOMPARE(parts.size(), size_t(2));
    QCOMPARE(parts[0].body, QByteArray(160, 'a'));
    QCOMPARE(parts[1].body, QByteArray(140, 'a'));
    QCOMPARE(parts[0].subject, QByteArray("1/2 "));
    QCOMPARE(parts[1].subject, QByteArray("2/2 "));
    QCOMPARE(parts[0].to, QByteArray("1234567@sms.example"));

    // The subject's room: each mail carries its own rendered subject's length less.
    mail.countSubjectLength = true;
    m.testo = QByteArray(20, 'b');
    m.caratteriMax = 10;
    QByteArrayList sms;
    for (const auto& p : mail.DeliveryParts(m))
        sms << p.subject + p.body;
    QCOMPARE(sms, (QByteArrayList{"1/4 bbbbbb", "2/4 bbbbbb", "3/4 bbbbbb", "4/4 bb"}));

    m.testo.clear();
    QVERIFY(mail.DeliveryParts(m).empty());
}

void TestCutting::baseProviderFindsNothing()
{
    const CSMS m = message("abc", 10, true, true);
    CProvider base;
    int start = 0, end = -1;
    QCOMPARE(base.GetPart(start, end, m, 1), 0);
    QCOMPARE(base.CountParts(m), 0);
    QVERIFY(base.AllParts(m).empty());
    QCOMPARE(base.GetMode(), 0);
}

void TestCutting::allPartsMatchesPartByPart()
{
    // Random messages against the part-by-part rule, for both kinds of gateway. Small maxima and
    // long texts make counts cross 9 -> 10 and 99 -> 100, where the subject's length changes.
    const QList<QByteArray> subjects = {
        "",
        "<subsms>/<nofsms> ",
        "<nofsms>",
        "(<subsms>)",
        "<testo>",
        "<text>:",
        "Da <mittente> ",
        "<login><password><subsms>",
        "<a<subsms>>",
        "<nofsms",
        "<NOFSMS>/<SubSms>",
    };
    const char alphabet[] = {'a', 'b', ' ', ' ', '\\', 'x', '\xe8', '\r', '\n'};
    QRandomGenerator rng(20261218);
    CHttpProvider http;
    CMailProvider mail;
    for (int i = 0; i < 4000; ++i) {
        CSMS m;
        const int len = int(rng.bounded(i % 10 == 0 ? 1500 : 300));
        for (int j = 0; j < len; ++j)
            m.testo += alphabet[rng.bounded(int(sizeof alphabet))];
        m.caratteriMax = 1 + int(rng.bounded(200));
        if (rng.bounded(3) == 0)
            m.caratteriMax = 1 + int(rng.bounded(12));
        m.spezzaSuSpazi = rng.bounded(2);
        m.eliminaSpaziIniziali = rng.bounded(2);
        m.argomento = subjects[int(rng.bounded(subjects.size()))];
        if (rng.bounded(4) == 0)
            m.argomento += subjects[int(rng.bounded(subjects.size()))];
        m.nomeMittente = QByteArray(int(rng.bounded(4)), 's');
        m.login = QByteArray(int(rng.bounded(3)), 'l');
        m.password = QByteArray(int(rng.bounded(3)), 'p');
        mail.countSubjectLength = rng.bounded(2);

        const QByteArray what = "case " + QByteArray::number(i) + " subject \"" + m.argomento + "\" max " +
                                QByteArray::number(m.caratteriMax) + " length " + QByteArray::number(len);
        if (http.AllParts(m) != http.PartsOneByOne(m))
            QFAIL("HTTP: " + what);
        if (mail.AllParts(m) != mail.PartsOneByOne(m))
            QFAIL("mail: " + what);
    }
}

void TestCutting::wholeText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<bool>("mail"); // a mail gateway that counts the subject
    QTest::addColumn<bool>("whole");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("delivered");

    QTest::newRow("fits") << QByteArray("ciao a tutti") << 10 << QByteArray() << false << true << 2 << 2;
    QTest::newRow("empty text") << QByteArray() << 10 << QByteArray("Ciao") << false << true << 0 << 0;
    QTest::newRow("only what is never sent")
        << QByteArray("\\\\ \\") << 10 << QByteArray() << false << true << 0 << 0;
    QTest::newRow("trailing separators")
        << QByteArray("abc\\\\") << 10 << QByteArray() << false << true << 1 << 1;
    // The subject fits in the maximum but leaves it no character.
    QTest::newRow("maximum equal to the subject")
        << QByteArray("testo") << 10 << QByteArray("undici car") << false << false << 0 << 0;
    // "#chars=abc" reads as 0.
    QTest::newRow("maximum of zero") << QByteArray("abc") << 0 << QByteArray() << false << false << 0 << 0;
    QTest::newRow("mail subject as long as the maximum")
        << QByteArray("abc") << 8 << QByteArray("Da Mario") << true << false << 0 << 0;
    // "k/n" takes 3 of 5 up to nine parts and 4 or 5 after, where n = 9 cuts 11 and n = 11 cuts 9:
    // no count agrees. The numbers sent never exceed the count, and the text is not sent whole.
    QTest::newRow("no room from part ten on")
        << QByteArray(20, 'x') << 5 << QByteArray("<subsms>/<nofsms>") << false << false << 11 << 9;
    QTest::newRow("the same by mail")
        << QByteArray(20, 'x') << 5 << QByteArray("<subsms>/<nofsms>") << true << false << 11 << 9;
}

void TestCutting::wholeText()
{
    QFETCH(QByteArray, text);
    QFETCH(int, max);
    QFETCH(QByteArray, subject);
    QFETCH(bool, mail);
    QFETCH(bool, whole);
    QFETCH(int, count);
    QFETCH(int, delivered);

    const CSMS m = message(text, max, true, true, subject);
    CHttpProvider http;
    CMailProvider post;
    post.countSubjectLength = true;
    const CProvider& p = mail ? static_cast<const CProvider&>(post) : http;
    QCOMPARE(p.DeliversWholeText(m), whole);
    QCOMPARE(p.CountParts(m), count);
    const size_t sent = mail ? post.DeliveryParts(m).size() : http.DeliveryParts(m).size();
    QCOMPARE(int(sent), delivered);
    QCOMPARE(int(p.AllParts(m).size()), delivered);
}

void TestCutting::deliveryAgreesWithCount()
{
    // Random messages whose subject numbers the parts, for a web gateway and for a mail gateway that
    // counts the subject: the count is the number of parts delivery cuts, every part is sent as "k
    // of that count", and the coloured parts are the delivered ones. Small maxima and long texts
    // make the counts cross 9 -> 10 and 99 -> 100.
    const QList<QByteArray> subjects = {
        "<subsms>/<nofsms> ",           "[<subsms>]",
        "(<subsms>/<nofsms>)",          "<nofsms>:",
        "<subsms> di <nofsms> ",        "<SUBSMS>",
        "<mittente> <subsms>/<nofsms>", "<login><password><subsms><nofsms>",
        "<testo><subsms>/<nofsms>",
    };
    const char alphabet[] = {'a', 'b', 'c', ' ', ' ', '\\', 'x', '\xe8', '\r', '\n'};
    QRandomGenerator rng(20270119);
    CHttpProvider http;
    CMailProvider mail;
    mail.countSubjectLength = true;
    int checked = 0;
    int whole = 0;
    int crossedTen = 0;
    int crossedHundred = 0;
    int disagreedBefore = 0;
    for (int i = 0; i < 3000; ++i) {
        CSMS m;
        const int len = int(rng.bounded(i % 5 == 0 ? 2500 : 400));
        for (int j = 0; j < len; ++j)
            m.testo += alphabet[rng.bounded(int(sizeof alphabet))];
        m.caratteriMax = 8 + int(rng.bounded(i % 3 == 0 ? 150 : 20));
        m.spezzaSuSpazi = rng.bounded(2);
        m.eliminaSpaziIniziali = rng.bounded(2);
        m.argomento = subjects[int(rng.bounded(subjects.size()))];
        m.nomeMittente = QByteArray(int(rng.bounded(4)), 's');
        m.login = QByteArray(int(rng.bounded(3)), 'l');
        m.password = QByteArray(int(rng.bounded(3)), 'p');
        const QByteArray what = "case " + QByteArray::number(i) + " subject \"" + m.argomento + "\" max " +
                                QByteArray::number(m.caratteriMax) + " length " + QByteArray::number(len);

        // What is wrong with one gateway's cut, or nothing.
        const auto fault = [&](const CProvider& p, const auto& parts) -> QByteArray {
            const int n = p.CountParts(m);
            const std::vector<PartRange> coloured = p.AllParts(m);
            if (coloured.size() != parts.size())
                return "the coloured parts are not the delivered ones";
            for (size_t k = 0; k < parts.size(); ++k) {
                const QByteArray expected = RenderTemplate(m.argomento, m.destinatario, QByteArray(), n,
                                                           int(k) + 1, m.nomeMittente, m.password, m.login);
                if (parts[k].subject != expected || parts[k].range != coloured[k])
                    return "part " + QByteArray::number(k + 1) + " is not sent as k of the count";
            }
            if (int(parts.size()) > n)
                return "more parts delivered than counted";
            ++checked;
            if (!p.DeliversWholeText(m))
                return {}; // some part has no room: refused where messages are made
            ++whole;
            if (int(parts.size()) != n)
                return "count " + QByteArray::number(n) + ", " + QByteArray::number(parts.size()) +
                       " parts delivered";
            crossedTen += n >= 10;
            crossedHundred += n >= 100;
            return {};
        };
        if (const QByteArray f = fault(http, http.DeliveryParts(m)); !f.isEmpty())
            QFAIL("HTTP: " + f + ", " + what);
        if (const QByteArray f = fault(mail, mail.DeliveryParts(m)); !f.isEmpty())
            QFAIL("mail: " + f + ", " + what);

        // The web gateway's two quick passes alone, as a measure of how often they were wrong.
        const auto pass = [&](int h) {
            int count = 0;
            for (int start = 0, end = -1; m.NextPart(start, end, h) > 0; start = end + 1) {
                ++count;
                if (end == m.testo.size() - 1)
                    break;
            }
            return count;
        };
        const int h0 = SubjectOverhead(m, {}, 0, 0);
        const int first = pass(h0);
        const int h1 = SubjectOverhead(m, m.testo, first, 0);
        disagreedBefore += (h1 == h0 ? first : pass(h1)) != http.CountParts(m);
    }
    // The generator must reach what matters: mostly texts sent whole, counts of two and three
    // digits, and cases where a single pass would have been wrong.
    QCOMPARE(checked, 6000);
    QVERIFY2(whole > checked * 3 / 4, qPrintable(QString::number(whole)));
    QVERIFY2(crossedTen > 2000, qPrintable(QString::number(crossedTen)));
    QVERIFY2(crossedHundred > 300, qPrintable(QString::number(crossedHundred)));
    QVERIFY2(disagreedBefore > 600, qPrintable(QString::number(disagreedBefore)));
}

BREVO_TEST_MAIN(TestCutting)
#include "tst_cutting.moc"
