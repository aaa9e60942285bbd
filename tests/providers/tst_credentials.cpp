/*
 * Checks how provider logins and passwords are sealed, stored in a registry file, asked for in a
 * dialog and listed in a submenu. Each test builds a Fixture with its own registry file, key file,
 * menu and scripted dialog, so nothing carries over between tests. The store seals a password with
 * the key file and writes it under the provider's registry key, with the login as the value name.
 * When a message is queued, the stored pair is used if there is one; otherwise the dialog is
 * shown, and an Ok answer is stored, copied to the message and added to the menu. Tests look at
 * the registry and the files directly as well as through the store, so that what is on disk is
 * checked too.
 */
#include "common/RecordingPrompter.h"
#include "common/TestEnvironment.h"
#include "providers/CredentialSeal.h"
#include "providers/Credentials.h"
#include "records/CSMS.h"
#include "records/Registry.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Provider names are appended to this directly, as in kRoot + "Blu", to form the path of the
// provider's own registry key.
const QByteArray kRoot = Credentials::kChiave;

// Answers with the queued results and pairs; remembers what it was shown.
class FakeDialog : public DialogoLogin
{
public:
    struct Answer
    {
        int result;
        QByteArray login;
        QByteArray password;
    };
    // Used up from the front, one per dialog shown. Queue as many answers as dialogs are expected:
    // taking from an empty list is an error in Qt, so an unplanned dialog does not go by quietly.
    QList<Answer> answers;
    QStringList titles;
    // Holds the pair that was preset when the dialog opened, not the answer, so a test can tell
    // what the user would have seen.
    QList<std::pair<QByteArray, QByteArray>> shown;

    void impostaTitolo(const QString& t) override { m_title = t; }
    void impostaLogin(const QByteArray& l) override { m_login = l; }
    void impostaPassword(const QByteArray& p) override { m_password = p; }
    QByteArray login() const override { return m_login; }
    QByteArray password() const override { return m_password; }
    // Records what was preset before touching it, then takes over the queued pair for Ok alone.
    // For another result login() and password() keep returning the preset values.
    int esegui() override
    {
        titles << m_title;
        shown.append({m_login, m_password});
        const Answer a = answers.takeFirst();
        if (a.result == Ok) {
            m_login = a.login;
            m_password = a.password;
        }
        return a.result;
    }

private:
    QString m_title;
    QByteArray m_login, m_password;
};

} // namespace

class TestCredenziali : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the paths handed out by fresh(), which keeps tests sharing m_dir apart: the first
    // call with "f" gives "1-f", the next "2-f".
    int m_n = 0;
    QString fresh(const char* what)
    {
        return m_dir.filePath(QStringLiteral("%1-%2").arg(++m_n).arg(QLatin1String(what)));
    }

    // One store with its own registry file and key.
    struct Fixture
    {
        // Members are constructed in the order they are declared. The registry and the seal must
        // stay above the store, whose initializer uses both.
        Registry registry;
        CredentialSeal protection;
        Credentials store{registry, protection};
        ModelloMenuCredenziali menu;
        RecordingPrompter prompter;
        FakeDialog dialog;
        Fixture(const QString& ini, const QString& key) : registry(ini), protection(key) {}
    };
    // Only paths are made up here. Neither the registry file nor the key's directory exists yet,
    // so the first store in a test also exercises their creation.
    std::unique_ptr<Fixture> fixture()
    {
        const QString base = fresh("f");
        return std::make_unique<Fixture>(base + QStringLiteral("/registry.ini"),
                                         base + QStringLiteral("/data/brevomatrix/secret.key"));
    }

private Q_SLOTS:
    void keyFileIsPrivate();
    void refusedKeys_data();
    void refusedKeys();
    void sealedBlobsOpenOnlyWithTheirKey();
    void storedSealedAndReadIgnoringCase();
    void clearTextStillReadAndSealedNextTime();
    void lengthRule_data();
    void lengthRule();
    void namesThatWouldLeaveTheProvidersKey();
    void menuBuiltInReverseOrder();
    void newItemCommands_data();
    void newItemCommands();
    void firstAndSecondQueuing();
    void presentOrAbsent_data();
    void presentOrAbsent();
    void cancelledDialogStoresNothing_data();
    void cancelledDialogStoresNothing();
    void changeAndDeleteFromSubmenu();
};

void TestCredenziali::keyFileIsPrivate()
{
    auto f = fixture();
    // memorizza() returns an empty optional on success and an error otherwise, so a comparison
    // with nullopt means "stored". This first store is also what creates the key file.
    QVERIFY(f->store.memorizza("Blu", "mario", "segreta") == std::nullopt);
    struct stat st
    {
    };
    QCOMPARE(::stat(QFile::encodeName(f->protection.keyPath()).constData(), &st), 0);
    // The permissions are compared exactly: owner read and write for the 32-byte key file, owner
    // access alone for its directory. A looser mode would let other users open the sealed
    // passwords.
    QCOMPARE(st.st_mode & 0777, 0600u);
    QCOMPARE(st.st_size, 32);
    QCOMPARE(::stat(QFile::encodeName(QFileInfo(f->protection.keyPath()).absolutePath()).constData(), &st),
             0);
    QCOMPARE(st.st_mode & 0777, 0700u);
    // The key is made once: a second store uses the same one.
    const QByteArray key = testenv::readFile(f->protection.keyPath());
    QVERIFY(f->store.memorizza("Rosso", "anna", "altra") == std::nullopt);
    // If the second store made a new key, the password sealed by the first could no longer be
    // opened.
    QCOMPARE(testenv::readFile(f->protection.keyPath()), key);
}

void TestCredenziali::refusedKeys_data()
{
    QTest::addColumn<QString>("how");
    // The rows are octal modes to set on the key file, or a word for a different kind of damage;
    // refusedKeys() tells the words apart first and reads the rest as a mode.
    QTest::newRow("group readable") << QStringLiteral("0640");
    QTest::newRow("others readable") << QStringLiteral("0604");
    QTest::newRow("symbolic link") << QStringLiteral("link");
    QTest::newRow("wrong size") << QStringLiteral("short");
    QTest::newRow("unreadable") << QStringLiteral("0000");
}

void TestCredenziali::refusedKeys()
{
    QFETCH(QString, how);
    if (how == QLatin1String("0000") && ::geteuid() == 0)
        QSKIP("root reads a file of mode 0000 all the same");
    auto f = fixture();
    // A valid key and a stored pair have to exist before the key is spoiled; otherwise a later
    // failure could just mean that there was nothing to read.
    QVERIFY(f->store.memorizza("Blu", "mario", "segreta") == std::nullopt);
    const QByteArray path = QFile::encodeName(f->protection.keyPath());
    if (how == QLatin1String("link")) {
        // The real key is moved, not altered, so its content and mode are still right and the link
        // itself is the sole reason to refuse it.
        const QByteArray real = path + ".real";
        QCOMPARE(::rename(path.constData(), real.constData()), 0);
        QCOMPARE(::symlink(real.constData(), path.constData()), 0);
    } else if (how == QLatin1String("short")) {
        // Sixteen bytes instead of the 32 of a proper key.
        testenv::writeFile(f->protection.keyPath(), QByteArray(16, 'k'));
    } else {
        // Base 8 matters: "0640" has to become the mode 0640, not decimal 640.
        QCOMPARE(::chmod(path.constData(), mode_t(how.toUInt(nullptr, 8))), 0);
    }
    const auto sealed = f->protection.proteggi("x");
    QVERIFY(!sealed);
    QVERIFY2(sealed.error().contains(f->protection.keyPath()), qPrintable(sealed.error()));
    // Neither stored nor read with a refused key; the old pair stays untouched.
    QVERIFY(f->store.memorizza("Blu", "luigi", "nuova").has_value());
    QByteArray login, password;
    QVERIFY(!f->store.LeggiCredenziali("Blu", login, password));
    // The reader learns why: the key's state, never "no password".
    QString why;
    // leggi() can report its reason through the pointer. The text must name the key file and must
    // not claim that something does not exist, since the pair is there and just cannot be opened.
    QVERIFY(!f->store.leggi("Blu", &why));
    QVERIFY2(why.contains(f->protection.keyPath()) && !why.contains(QStringLiteral("non esiste")),
             qPrintable(why));
    QCOMPARE(f->registry.valueNames(kRoot + "Blu"), QByteArrayList{"mario"});
    // Nothing ever falls back to clear text.
    QVERIFY(!f->registry.path().isEmpty());
    // The registry file is read as raw bytes, so the new password would be found under whatever
    // key or value it had been written.
    QVERIFY(!testenv::readFile(f->registry.path()).contains("nuova"));
}

void TestCredenziali::sealedBlobsOpenOnlyWithTheirKey()
{
    const QString base = fresh("k");
    CredentialSeal a(base + QStringLiteral("/a/secret.key"));
    CredentialSeal b(base + QStringLiteral("/b/secret.key"));
    // The byte 0xE8 lies outside ASCII; it checks that passwords come back byte for byte, without
    // a conversion of text.
    const auto sealed = a.proteggi("pass\xe8");
    QVERIFY(sealed);
    QVERIFY(!sealed->contains("pass"));
    QCOMPARE(*a.sblocca(*sealed), QByteArray("pass\xe8"));
    // Sealing something makes sure that b has a key of its own, so the refusal in the next line
    // comes from the wrong key and not from a missing one.
    QVERIFY(b.proteggi("other"));
    QVERIFY(!b.sblocca(*sealed));
    QByteArray altered = *sealed;
    // Flips one bit of the last byte. The blob must then be refused as a whole instead of opening
    // to a slightly different password.
    altered[altered.size() - 1] = char(altered.at(altered.size() - 1) ^ 1);
    QVERIFY(!a.sblocca(altered));
    // Two seals of the same password differ (fresh nonce).
    QVERIFY(*a.proteggi("same") != *a.proteggi("same"));
}

void TestCredenziali::storedSealedAndReadIgnoringCase()
{
    auto f = fixture();
    QVERIFY(f->store.memorizza("Blu", "mario.rossi", "segreta") == std::nullopt);
    // The value name is the login, which therefore stays readable, while the data is the sealed
    // password. Looking at the value directly shows its type, which the store's own reading would
    // hide.
    const auto v = f->registry.queryValue(kRoot + "Blu", "mario.rossi", 1024);
    QVERIFY(v);
    QCOMPARE(v->type, Registry::Type::Binary);
    QVERIFY(!v->data.contains("segreta"));
    QVERIFY(!testenv::readFile(f->registry.path()).contains("segreta"));

    QByteArray login, password;
    // Stored as "Blu" and asked for as "blu": the provider name is found without regard to case.
    QVERIFY(f->store.LeggiCredenziali("blu", login, password));
    QCOMPARE(login, QByteArray("mario.rossi"));
    QCOMPARE(password, QByteArray("segreta"));
    QVERIFY(!f->store.LeggiCredenziali("Rosso", login, password));
}

void TestCredenziali::clearTextStillReadAndSealedNextTime()
{
    auto f = fixture();
    // Writes a plain string value straight into the registry, going round the store, to stand for
    // a pair saved without sealing.
    QVERIFY(f->registry.setString(kRoot + "Blu", "mario", "inchiaro"));
    const auto c = f->store.leggi("Blu");
    QVERIFY(c);
    QVERIFY(c->inChiaro);
    QCOMPARE(c->password, QByteArray("inchiaro"));

    CSMS modello;
    // A clear-text pair counts as present: the message gets its password and no dialog opens.
    QVERIFY(f->store.ControllaCredenziali("Blu", modello, f->dialog, f->menu, f->prompter));
    QCOMPARE(modello.password, QByteArray("inchiaro"));
    QVERIFY(f->dialog.titles.isEmpty());

    // Storing the same login again replaces the string value by a binary one under the same name,
    // so the clear text disappears from the file as well.
    QVERIFY(f->store.memorizza("Blu", c->login, c->password) == std::nullopt);
    QCOMPARE(f->registry.queryValue(kRoot + "Blu", "mario", 1024)->type, Registry::Type::Binary);
    QVERIFY(!testenv::readFile(f->registry.path()).contains("inchiaro"));
    QCOMPARE(f->store.leggi("Blu")->password, QByteArray("inchiaro"));
}

void TestCredenziali::lengthRule_data()
{
    QTest::addColumn<int>("loginLength");
    QTest::addColumn<int>("passwordLength");
    QTest::addColumn<bool>("sealed");
    QTest::addColumn<bool>("read");
    // 255 is the longest login or password that can be read back, sealed or not. The limit acts on
    // reading: in the rows with 256 characters the store or the direct write succeeds, and
    // LeggiCredenziali() is what returns false.
    QTest::newRow("255 and 255 sealed") << 255 << 255 << true << true;
    QTest::newRow("256-character password sealed") << 4 << 256 << true << false;
    QTest::newRow("256-character login") << 256 << 4 << true << false;
    QTest::newRow("255 clear text") << 4 << 255 << false << true;
    QTest::newRow("256 clear text") << 4 << 256 << false << false;
}

void TestCredenziali::lengthRule()
{
    QFETCH(int, loginLength);
    QFETCH(int, passwordLength);
    QFETCH(bool, sealed);
    QFETCH(bool, read);
    auto f = fixture();
    // Parentheses are needed: this form repeats one character the given number of times.
    const QByteArray login(loginLength, 'l'), password(passwordLength, 'p');
    if (sealed)
        QVERIFY(f->store.memorizza("Blu", login, password) == std::nullopt);
    else
        QVERIFY(f->registry.setString(kRoot + "Blu", login, password));
    QByteArray l, p;
    QCOMPARE(f->store.LeggiCredenziali("Blu", l, p), read);
    if (read)
        QCOMPARE(p, password);
}

void TestCredenziali::namesThatWouldLeaveTheProvidersKey()
{
    auto f = fixture();
    QVERIFY(f->store.memorizza("Blu", "mario", "segreta") == std::nullopt);
    // With an empty provider name the path would be the passwords key itself. This value gives a
    // careless read something to find there, so the refusal below is a real one.
    QVERIFY(f->registry.setString(kRoot, "stray", "x")); // a value on the passwords key itself
    // The backslash separates registry keys, so "Blu\\inner" would address a key below Blu, and a
    // lone backslash no provider at all. Storing, deleting and reading each have to refuse these
    // names.
    for (const QByteArray& bad : {QByteArray(), QByteArray("Blu\\inner"), QByteArray("\\")}) {
        QVERIFY(f->store.memorizza(bad, "u", "p").has_value());
        QVERIFY(!f->store.elimina(bad));
        QVERIFY(!f->store.leggi(bad));
    }
    // After the refused calls Blu is still the one provider and has no key below it. An empty name
    // accepted by elimina() could have removed all the providers at once.
    QCOMPARE(f->registry.subkeys(kRoot), QByteArrayList{"Blu"});
    QCOMPARE(f->registry.subkeys(kRoot + "Blu"), QByteArrayList{});
    QCOMPARE(f->store.leggi("Blu")->password, QByteArray("segreta"));
}

void TestCredenziali::menuBuiltInReverseOrder()
{
    auto f = fixture();
    f->store.CostruisciMenuCredenziali(f->menu);
    // 101 is the command of the placeholder item shown while the submenu has no provider.
    QCOMPARE(f->menu.comandi(), QList<int>{101}); // no key yet: the placeholder stays

    // Stored out of alphabetical order on purpose. Commands follow the names, A getting 32900 and
    // C 32902, and each item goes in at the top, so the list reads C, B, A.
    for (const char* p : {"B", "C", "A"})
        QVERIFY(f->store.memorizza(p, "u", "p") == std::nullopt);
    ModelloMenuCredenziali menu;
    f->store.CostruisciMenuCredenziali(menu);
    QCOMPARE(menu.comandi(), (QList<int>{32902, 32901, 32900}));
    QCOMPARE(*menu.testo(32902), QByteArray("C"));
    QCOMPARE(*menu.testo(32900), QByteArray("A"));
}

void TestCredenziali::newItemCommands_data()
{
    QTest::addColumn<QList<int>>("existing");
    QTest::addColumn<int>("expected");
    // The command is 32901 plus the number of items: none gives 32901, one gives 32902 and ten
    // give 32911. In the third row that sum, 32902, is already taken by the remaining item, so the
    // free 32900 is used instead.
    QTest::newRow("empty submenu") << QList<int>{} << 32901;
    QTest::newRow("one listed at 32900") << QList<int>{32900} << 32902;
    QTest::newRow("a deletion would repeat 32902") << QList<int>{32902} << 32900;
    QTest::newRow("ten listed: beyond the routed range")
        << QList<int>{32900, 32901, 32902, 32903, 32904, 32905, 32906, 32907, 32908, 32909} << 32911;
}

void TestCredenziali::newItemCommands()
{
    QFETCH(QList<int>, existing);
    QFETCH(int, expected);
    ModelloMenuCredenziali menu;
    // A new menu starts with its placeholder; removing it leaves just the items of the row.
    menu.rimuoviSegnaposto();
    for (int id : existing)
        menu.inserisciInCima("p" + QByteArray::number(id), id);
    QCOMPARE(Credentials::comandoNuovaVoce(menu), expected);
}

void TestCredenziali::firstAndSecondQueuing()
{
    auto f = fixture();
    f->store.CostruisciMenuCredenziali(f->menu);
    CSMS modello;
    f->dialog.answers = {{DialogoLogin::Ok, "mario", "segreta"}};
    QVERIFY(f->store.ControllaCredenziali("Blu", modello, f->dialog, f->menu, f->prompter));
    QCOMPARE(f->dialog.titles, QStringList{QStringLiteral("Imposta Login e Password di Blu")});
    // Nothing is stored yet, so the dialog has to open with an empty login and password.
    QCOMPARE(f->dialog.shown.first(), (std::pair<QByteArray, QByteArray>{}));
    QCOMPARE(modello.login, QByteArray("mario"));
    QCOMPARE(modello.password, QByteArray("segreta"));
    QCOMPARE(f->registry.subkeys(kRoot), QByteArrayList{"Blu"});
    QCOMPARE(f->registry.valueNames(kRoot + "Blu"), QByteArrayList{"mario"});
    QCOMPARE(f->menu.elenco().size(), 1);
    QCOMPARE(f->menu.elenco().first().testo, QByteArray("Blu"));
    // The placeholder does not count as an item: the first provider added replaces it and gets
    // 32901, not 32902.
    QCOMPARE(f->menu.elenco().first().comando, 32901);

    CSMS again;
    // The answers are used up by now, so this call succeeds only by reading the stored pair; the
    // number of titles confirms that no dialog opened.
    QVERIFY(f->store.ControllaCredenziali("Blu", again, f->dialog, f->menu, f->prompter));
    QCOMPARE(f->dialog.titles.size(), 1);
    QCOMPARE(again.password, QByteArray("segreta"));

    // With one provider listed from start-up, the next one added gets 32902.
    ModelloMenuCredenziali menu;
    // Building the menu again gives Blu 32900, counted from the start, where adding it during the
    // session had given 32901. Rosso then gets 32901 plus one and is placed above it.
    f->store.CostruisciMenuCredenziali(menu);
    f->dialog.answers = {{DialogoLogin::Ok, "anna", "x"}};
    QVERIFY(f->store.ControllaCredenziali("Rosso", again, f->dialog, menu, f->prompter));
    QCOMPARE(menu.comandi(), (QList<int>{32902, 32900}));
    QVERIFY(f->prompter.boxes().isEmpty());
}

void TestCredenziali::presentOrAbsent_data()
{
    QTest::addColumn<QByteArray>("login");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("dialog");
    // One non-empty half is enough for a pair to count as present. With both empty there is
    // nothing to send, so the user is asked as if nothing were stored.
    QTest::newRow("empty login, a password: present") << QByteArray() << QByteArray("pw") << false;
    QTest::newRow("a login, empty password: present") << QByteArray("me") << QByteArray() << false;
    QTest::newRow("both empty: asked again") << QByteArray() << QByteArray() << true;
}

void TestCredenziali::presentOrAbsent()
{
    QFETCH(QByteArray, login);
    QFETCH(QByteArray, password);
    QFETCH(bool, dialog);
    auto f = fixture();
    QVERIFY(f->store.memorizza("Blu", login, password) == std::nullopt);
    f->store.CostruisciMenuCredenziali(f->menu);
    // An answer is queued for all rows but used just where a dialog is expected; in the other rows
    // it stays in the list.
    f->dialog.answers = {{DialogoLogin::Ok, "new", "pw"}};
    CSMS modello;
    QVERIFY(f->store.ControllaCredenziali("Blu", modello, f->dialog, f->menu, f->prompter));
    QCOMPARE(!f->dialog.titles.isEmpty(), dialog);
    QCOMPARE(modello.login, dialog ? QByteArray("new") : login);
    // Still one item for the provider.
    QCOMPARE(f->menu.comandi(), QList<int>{32900});
}

void TestCredenziali::cancelledDialogStoresNothing_data()
{
    QTest::addColumn<int>("result");
    QTest::newRow("cancel") << int(DialogoLogin::Annulla);
    // Delete in a dialog opened for a provider without a stored pair has the same effect as
    // cancel: the call returns false, no registry key is created and the placeholder stays.
    QTest::newRow("delete") << int(DialogoLogin::Elimina);
}

void TestCredenziali::cancelledDialogStoresNothing()
{
    QFETCH(int, result);
    auto f = fixture();
    f->store.CostruisciMenuCredenziali(f->menu);
    f->dialog.answers = {{result, "typed", "typed"}};
    CSMS modello;
    QVERIFY(!f->store.ControllaCredenziali("Blu", modello, f->dialog, f->menu, f->prompter));
    QVERIFY(!f->registry.keyExists(kRoot + "Blu"));
    QCOMPARE(f->menu.comandi(), QList<int>{101});
}

void TestCredenziali::changeAndDeleteFromSubmenu()
{
    auto f = fixture();
    QVERIFY(f->store.memorizza("Blu", "mario", "vecchia") == std::nullopt);
    f->store.CostruisciMenuCredenziali(f->menu);

    f->dialog.answers = {{DialogoLogin::Ok, "luigi", "nuova"}};
    // The command number leads back to the provider through the menu item, so the menu must have
    // been built before; 32900 is Blu here.
    f->store.ModificaCredenziali(32900, f->dialog, f->menu, f->prompter);
    QCOMPARE(f->dialog.titles.last(), QStringLiteral("Imposta Login e Password di Blu"));
    QCOMPARE(f->dialog.shown.last(), (std::pair<QByteArray, QByteArray>{"mario", "vecchia"}));
    // The login is the value's name, so changing it means writing a new value and removing the old
    // one. If "mario" stayed behind, Blu would hold two pairs.
    QCOMPARE(f->registry.valueNames(kRoot + "Blu"), QByteArrayList{"luigi"});
    CSMS modello;
    QVERIFY(f->store.ControllaCredenziali("Blu", modello, f->dialog, f->menu, f->prompter));
    QCOMPARE(modello.login, QByteArray("luigi"));
    QCOMPARE(modello.password, QByteArray("nuova"));

    f->dialog.answers = {{DialogoLogin::Annulla, {}, {}}};
    f->store.ModificaCredenziali(32900, f->dialog, f->menu, f->prompter);
    QCOMPARE(f->registry.valueNames(kRoot + "Blu"), QByteArrayList{"luigi"});

    f->dialog.answers = {{DialogoLogin::Elimina, {}, {}}};
    f->store.ModificaCredenziali(32900, f->dialog, f->menu, f->prompter);
    QVERIFY(!f->registry.keyExists(kRoot + "Blu"));
    // Deleting the last provider removes its item without bringing the placeholder back, so the
    // menu is really empty here and does not contain 101.
    QVERIFY(f->menu.comandi().isEmpty());

    // A command whose item is gone does nothing; the next queuing asks again.
    const int dialogs = int(f->dialog.titles.size());
    f->store.ModificaCredenziali(32900, f->dialog, f->menu, f->prompter);
    QCOMPARE(int(f->dialog.titles.size()), dialogs);
    f->dialog.answers = {{DialogoLogin::Annulla, {}, {}}};
    QVERIFY(!f->store.ControllaCredenziali("Blu", modello, f->dialog, f->menu, f->prompter));
    // The deleted pair is gone for queuing as well: the dialog opens once more, and cancelling it
    // makes the call return false.
    QCOMPARE(int(f->dialog.titles.size()), dialogs + 1);
}

BREVO_TEST_MAIN(TestCredenziali)
#include "tst_credentials.moc"
