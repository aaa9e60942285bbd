/*
 * Checks Registry, a store of keys and typed values kept in an ini file, by writing through its
 * setters and reading back through queryValue, the read helpers and the listing calls. Tests about
 * persistence let one Registry go out of scope and open a second on the same path, so the answer
 * has to come from the file. One temporary folder serves the whole run, so each test picks its own
 * file name, while the rows of a data-driven test share one.
 */
#include "common/TestEnvironment.h"
#include "records/Registry.h"

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>

class TestRegistry : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString ini(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private Q_SLOTS:
    void kindsStayApart();
    void namesIgnoreCaseButKeepSpelling();
    void oddNamesRoundTrip_data();
    void oddNamesRoundTrip();
    void bufferRule_data();
    void bufferRule();
    void enumerationAndDeletion();
    void valuesReadWhateverTheirKind();
    void survivesReopening();
    void unusableFileIsAnError();
};

void TestRegistry::kindsStayApart()
{
    Registry r(ini("kinds.ini"));
    const QByteArray key = "Software\\Brevomatrix\\Preferenze\\";
    // 0x501C is kept low byte first, so it reads back as 1c 50 00 00, and those four bytes exactly
    // fill the limit of 4 given to queryValue.
    QVERIFY(r.setDword(key, "n", 0x501C));
    QVERIFY(r.setString(key, "s", "20"));
    // The length is given explicitly because the data starts with a zero byte, where a plain C
    // string would end.
    QVERIFY(r.setBinary(key, "b", QByteArray("\x00\x01\xff", 3)));

    const auto n = r.queryValue(key, "n", 4);
    QVERIFY(n);
    QCOMPARE(n->type, Registry::Type::Dword);
    QCOMPARE(n->data, QByteArray("\x1c\x50\x00\x00", 4));
    const auto s = r.queryValue(key, "s", 256);
    QVERIFY(s);
    QCOMPARE(s->type, Registry::Type::Sz);
    // Text counts its closing zero as data: two characters give three bytes.
    QCOMPARE(s->data, QByteArray("20\0", 3));
    const auto b = r.queryValue(key, "b", 256);
    QVERIFY(b);
    QCOMPARE(b->type, Registry::Type::Binary);
    QCOMPARE(b->data, QByteArray("\x00\x01\xff", 3));

    // Rewriting with another kind replaces, it does not add a second value.
    QVERIFY(r.setString(key, "N", "x"));
    // Names come back sorted, not in the order n, s, b of the first writes, and n keeps the
    // spelling it was created with although N was written last.
    QCOMPARE(r.valueNames(key), (QByteArrayList{"b", "n", "s"}));
    QCOMPARE(r.queryValue(key, "n", 256)->type, Registry::Type::Sz);
}

void TestRegistry::namesIgnoreCaseButKeepSpelling()
{
    Registry r(ini("case.ini"));
    QVERIFY(r.setString("Software\\Brevomatrix\\Passwords\\Blu", "Mario", "pw"));
    QVERIFY(r.keyExists("software\\BREVOMATRIX\\passwords\\blu\\"));
    const auto v = r.queryValue("Software\\Brevomatrix\\Passwords\\blu", "mario", 256);
    QVERIFY(v);
    QCOMPARE(v->name, QByteArray("Mario"));

    // Key and value already exist under other spellings, so this must overwrite pw and leave Blu
    // and Mario as first written.
    QVERIFY(r.setString("SOFTWARE\\brevomatrix\\PASSWORDS\\BLU", "MARIO", "nuova"));
    QCOMPARE(r.subkeys("Software\\Brevomatrix\\Passwords"), QByteArrayList{"Blu"});
    QCOMPARE(r.valueNames("Software\\Brevomatrix\\Passwords\\Blu"), QByteArrayList{"Mario"});
    QCOMPARE(*r.readString("Software\\Brevomatrix\\Passwords\\Blu", "Mario"), QByteArray("nuova"));

    // Letters outside ASCII fold too.
    QVERIFY(r.setDword("K",
                       "\xc8"
                       "a",
                       1)); // "Èa"
    // The literal is split because a hex escape swallows every hex digit after it, and A is one.
    QCOMPARE(r.readDword("k", "\xe8"
                              "A"),
             std::optional<quint32>(1));
}

void TestRegistry::oddNamesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("name");
    // The empty name is a value of its own: it must not come back as @, nor may the @ of the next
    // row come back empty.
    QTest::newRow("default value") << QByteArray("K\\Sub") << QByteArray();
    QTest::newRow("at sign alone") << QByteArray("K\\Sub") << QByteArray("@");
    QTest::newRow("dot alone") << QByteArray("K\\Sub") << QByteArray(".");
    QTest::newRow("slashes") << QByteArray("K\\a/b") << QByteArray("us/er\\x");
    QTest::newRow("percent and equals") << QByteArray("K\\50%") << QByteArray("a%2Fb=c");
    QTest::newRow("mail login") << QByteArray("K\\Blu") << QByteArray("mario.rossi@example.org");
    QTest::newRow("spaces and accents") << QByteArray("K\\Gestore ") << QByteArray(" perch\xe9 ");
}

void TestRegistry::oddNamesRoundTrip()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, name);
    const QString path = ini("odd.ini");
    // The rows share this file. Without the removal, subkeys would also list the keys of earlier
    // rows and the last check would fail.
    QFile::remove(path);
    {
        Registry r(path);
        QVERIFY(r.setString(key, name, "data"));
        QVERIFY(r.setString(key, "other", "x"));
    }
    Registry r(path);
    const auto v = r.queryValue(key, name, 256);
    QVERIFY(v);
    QCOMPARE(v->name, name);
    QCOMPARE(v->data, QByteArray("data\0", 5));
    QVERIFY(r.valueNames(key).contains(name));
    // Only the backslash separates keys: K\a/b must give the single subkey a/b, slash included.
    const QByteArray last = key.mid(key.lastIndexOf('\\') + 1);
    QCOMPARE(r.subkeys("K"), QByteArrayList{last});
}

void TestRegistry::bufferRule_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("fits");
    // The limit counts the closing zero: 255 + 1 = 256 fits, while 256 + 1 = 257 is refused with
    // MoreData rather than cut short.
    QTest::newRow("255 characters and the zero fill 256") << 255 << true;
    QTest::newRow("256 characters do not fit") << 256 << false;
    QTest::newRow("empty text") << 0 << true;
}

void TestRegistry::bufferRule()
{
    QFETCH(int, length);
    QFETCH(bool, fits);
    Registry r(ini("buffer.ini"));
    QVERIFY(r.setString("K", "t", QByteArray(length, 'x')));
    const auto v = r.queryValue("K", "t", 256);
    QCOMPARE(v.has_value(), fits);
    if (!fits)
        QCOMPARE(v.error().kind, Registry::Error::MoreData);
    QCOMPARE(r.readString("K", "t").has_value(), fits);
}

void TestRegistry::enumerationAndDeletion()
{
    Registry r(ini("enum.ini"));
    const QByteArray root = "Software\\Brevomatrix\\Passwords\\";
    for (const char* p : {"c", "A", "b"})
        QVERIFY(r.setString(root + p, "login", "pw"));
    QVERIFY(r.createKey(root + "b\\deeper"));

    QCOMPARE(*r.enumKey(root, 0), QByteArray("A"));
    QCOMPARE(*r.enumKey(root, 1), QByteArray("b"));
    QCOMPARE(*r.enumKey(root, 2), QByteArray("c"));
    // Three keys lie directly under root. b\deeper is one level down and takes no index, so 3 is
    // one past the end.
    QCOMPARE(r.enumKey(root, 3).error().kind, Registry::Error::NotFound);
    QCOMPARE(r.enumValue(root + "A", 0, 256)->name, QByteArray("login"));
    QVERIFY(!r.enumValue(root + "A", 1, 256));

    // An empty key exists; its last value going leaves it existing.
    QVERIFY(r.createKey("Empty"));
    QVERIFY(r.keyExists("empty"));
    QVERIFY(r.deleteValue(root + "A", "LOGIN"));
    QVERIFY(r.keyExists(root + "a"));
    QVERIFY(!r.enumValue(root + "A", 0, 256));
    QCOMPARE(r.deleteValue(root + "A", "login").error().kind, Registry::Error::NotFound);

    // Deleting a key takes its subkeys along, and B finds the key created as b.
    QVERIFY(r.deleteKey(root + "B"));
    QVERIFY(!r.keyExists(root + "b\\deeper"));
    QCOMPARE(r.subkeys(root), (QByteArrayList{"A", "c"}));
    QCOMPARE(r.deleteKey(root + "B").error().kind, Registry::Error::NotFound);
}

void TestRegistry::valuesReadWhateverTheirKind()
{
    Registry r(ini("kind.ini"));
    QVERIFY(r.setString("K", "five", "5"));
    // "5" and its zero fit the 4-byte buffer of a number, which then holds their bytes.
    QCOMPARE(r.readDword("K", "five"), std::optional<quint32>(0x35));
    QVERIFY(r.setString("K", "long", "12345"));
    // With its closing zero the text takes six bytes, more than the four of a number.
    QVERIFY(!r.readDword("K", "long"));
    QVERIFY(r.setDword("K", "n", 0x41));
    // 0x41 is stored as 41 00 00 00, and reading it as text stops at the first zero, which leaves
    // A.
    QCOMPARE(r.readString("K", "n"), std::optional<QByteArray>("A"));
}

void TestRegistry::survivesReopening()
{
    const QString path = ini("reopen.ini");
    {
        Registry r(path);
        QVERIFY(r.setDword("Software\\Brevomatrix\\Preferenze\\", "hm", 0xFFFFFFFFu));
        QVERIFY(r.setBinary("Software\\Brevomatrix\\Passwords\\Blu", "", QByteArray(40, '\x80')));
    }
    QVERIFY(QFile::exists(path));
    Registry r(path);
    QCOMPARE(r.readDword("software\\brevomatrix\\preferenze", "HM"), std::optional<quint32>(0xFFFFFFFFu));
    const auto v = r.queryValue("Software\\Brevomatrix\\Passwords\\Blu", "", 256);
    QVERIFY(v);
    QCOMPARE(v->type, Registry::Type::Binary);
    QCOMPARE(v->data, QByteArray(40, '\x80'));
}

void TestRegistry::unusableFileIsAnError()
{
    testenv::writeFile(ini("plainfile"), "not a folder");
    // A plain file stands where a folder is needed, so the path cannot be created and the system
    // answers ENOTDIR. The first write is what reports it.
    Registry r(ini("plainfile") + QStringLiteral("/Brevomatrix/registry.ini"));
    const auto created = r.createKey("Software\\Brevomatrix\\Preferenze\\");
    QVERIFY(!created);
    QCOMPARE(created.error().kind, Registry::Error::Io);
    QCOMPARE(created.error().code, ENOTDIR);
    QVERIFY(!created.error().text().isEmpty());
    QVERIFY(!r.setDword("K", "n", 1));
    // A write that failed must not leave its key visible in memory either.
    QVERIFY(!r.keyExists("K"));
}

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// not in a header.
BREVO_TEST_MAIN(TestRegistry)
#include "tst_registry.moc"
