#include "common/TestEnvironment.h"
#include "providers/CHttpProvider.h"
#include "providers/CMailProvider.h"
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
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArrayList>("sms");         // subject and part, as delivery sends them
    QTest::addColumn<QList<int>>("colouredLengths"); // GetPart for k = 1, 2, ...

    QTest::newRow("three parts") << QByteArray("abcdefghijklmnop") << 3
                                 << QByteArrayList{"1/3 abcdef", "2/3 ghijkl", "3/3 mnop"}
                                 << QList<int>{6, 6, 4};
    // "0/0 " and "0/9 " are as long: no second pass.
    QByteArrayList nine;
    for (int k = 1; k <= 9; ++k)
        nine << QByteArray::number(k) + "/9 xxxxxx";
    QTest::newRow("nine parts") << QByteArray(54, 'x') << 9 << nine << QList<int>(9, 6);
    // "0/0 " leaves 6 characters: ten parts. "0/10 " leaves 5: the count is redone, twelve parts.
    // Each part k is then measured with "k/12 ": from the tenth on one character less, so the
    // parts found outnumber the count.
    QByteArrayList twelve;
    for (int k = 1; k <= 9; ++k)
        twelve << QByteArray::number(k) + "/12 xxxxx";
    twelve << "10/12 xxxx"
           << "11/12 xxxx"
           << "12/12 xxxx"
           << "13/12 xxx";
    QTest::newRow("count gains a digit")
        << QByteArray(60, 'x') << 12 << twelve << (QList<int>(9, 5) << 4 << 4 << 4 << 3);
}

void TestCutting::numberedSubject()
{
    QFETCH(QByteArray, text);
    QFETCH(int, count);
    QFETCH(QByteArrayList, sms);
    QFETCH(QList<int>, colouredLengths);

    const CSMS m = message(text, 10, true, true, "<subsms>/<nofsms> ");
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
    // Counting measures the text keywords as the whole text, delivery as empty: the counted parts
    // and the delivered ones differ, and the colouring follows the count.
    const CSMS m = message("abcdefgh", 10, false, false, "<testo>");
    QCOMPARE(SubjectOverhead(m, m.testo, 0, 0), 8);
    CHttpProvider http;
    // First pass with an empty text: one part; the check measures 8 and the count is redone.
    QCOMPARE(http.CountParts(m), 4);
    QCOMPARE(texts(m, http.AllParts(m)), (QByteArrayList{"ab", "cd", "ef", "gh"}));
    QCOMPARE(http.AllParts(m), http.PartsOneByOne(m));
    QCOMPARE(http.DeliveryParts(m).size(), size_t(1));

    CSMS big = message(QByteArray(100000, 'a'), 160, true, true, "<text><testo>");
    QCOMPARE(SubjectOverheadLength(big, big.testo.size(), 1, 1), 200000);
    QVERIFY(http.AllParts(big).empty());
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
    // Pass 1 with "1/0 " (4): ten parts; "1/10 " is longer, so pass 2 measures "k/k ".
    QTest::newRow("second pass") << QByteArray(60, 'a') << 10 << true << QByteArray("<subsms>/<nofsms> ")
                                 << QByteArray() << 11 << QList<int>{5, 5, 5, 5, 5, 5, 5, 5, 5, 4, 4, 4, 3};
    // Pass 2 measures the subject without the password: 7 parts instead of 11; GetPart measures it
    // with the password again ("xyz" k 7).
    QTest::newRow("second pass without credentials")
        << QByteArray(50, 'a') << 10 << true << QByteArray("<password><subsms><nofsms>") << QByteArray("xyz")
        << 7 << QList<int>{5, 5, 5, 5, 5, 5, 5, 5, 5, 4, 1};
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

BREVO_TEST_MAIN(TestCutting)
#include "tst_cutting.moc"
