#include "common/GuiTestMain.h"
#include "common/RecordingPrompter.h"
#include "composition/widgets/CComposizionePage.h"
#include "composition/widgets/CTestoEdit.h"
#include "delivery/OnlineCheck.h"
#include "phonebook/widgets/CRubricaList.h"
#include "providers/CredentialSeal.h"
#include "providers/Credentials.h"
#include "queue/widgets/CCodaPage.h"
#include "records/Clock.h"
#include "records/QueueStore.h"
#include "records/Registry.h"
#include "shell/widgets/CLoginDlg.h"
#include "shell/widgets/CMainDlg.h"
#include "shell/widgets/CredentialsMenu.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Blu asks for a login, Verde does not, Posta is a mail gateway with a subject of its own.
const QByteArray kSettings = "1.4\r\n"
                             "[Blu]\r\n"
                             "#mode=HTTPGET\r\n"
                             "#address=127.0.0.1\r\n"
                             "#page=send\r\n"
                             "#okstring=OK\r\n"
                             "#chars=100\r\n"
                             "user=<login>\r\n"
                             "pass=<password>\r\n"
                             "text=<testo>\r\n"
                             "[Verde]\r\n"
                             "#mode=HTTPGET\r\n"
                             "#address=127.0.0.1\r\n"
                             "#page=send\r\n"
                             "#okstring=OK\r\n"
                             "#chars=20\r\n"
                             "text=<testo>\r\n"
                             "[Posta]\r\n"
                             "#mode=MAIL\r\n"
                             "#address=<numero>@sms.example.invalid\r\n"
                             "#chars=160\r\n"
                             "#subject=Dal PC\r\n"
                             "[subject]\r\n"
                             "Auguri!\r\n"
                             "Chiamami\r\n";

// Answers each check with "not connected", whatever the state of the machine's network.
class OnlineMai : public OnlineCheck
{
public:
    bool connesso() override { return false; }
};

// The login dialog as the user answers it; it counts how often it was opened.
class LoginFinto : public DialogoLogin
{
public:
    void impostaTitolo(const QString& t) override { titolo = t; }
    void impostaLogin(const QByteArray& l) override { m_login = l; }
    void impostaPassword(const QByteArray& p) override { m_password = p; }
    QByteArray login() const override { return m_login; }
    QByteArray password() const override { return m_password; }
    // Only the Ok answer fills in the pair; with the other answers, login and password stay as the
    // caller set them.
    int esegui() override
    {
        ++aperture;
        if (risposta == Ok) {
            m_login = "mario";
            m_password = "segreta";
        }
        return risposta;
    }
    // Set by a test before the click that opens the dialog. The default plays a user who fills in
    // both fields and confirms.
    int risposta = Ok;
    int aperture = 0;
    QString titolo;

private:
    QByteArray m_login;
    QByteArray m_password;
};

// Both prefixes are fixed at 39 and 347, so contacts made here differ only in name and number.
// loadMessage() compares the page's fields with these two values.
Cellulare contatto(const char* nome, const char* numero)
{
    Cellulare c;
    c.nome = nome;
    c.prefissoInt = "39";
    c.prefissoOp = "347";
    c.numero = numero;
    return c;
}

// Keeps the order of the queue, so comparing the result checks who gets a message and in which
// sequence.
QByteArrayList destinatari(const CListaSMS& lista)
{
    QByteArrayList out;
    for (const CSMS& m : lista)
        out << m.destinatario.nome;
    return out;
}

} // namespace

// The composition page inside the real main window, with a data folder of its own.
class TestComposizionePage : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Members are destroyed in reverse order of declaration. m_credenziali refers to the registry
    // and the seal and so follows them; m_main receives pointers to nearly everything above and
    // has to stay last.
    std::unique_ptr<Registry> m_registro;
    std::unique_ptr<CredentialSeal> m_protezione;
    std::unique_ptr<Credentials> m_credenziali;
    RecordingPrompter m_prompter;
    LoginFinto m_login;
    OnlineMai m_online;
    // This moment is 2 seconds past a full minute, so startUp() can tell that the page cuts it to
    // 1'700'000'040.
    FixedClock m_clock{1'700'000'042};
    std::unique_ptr<CMainDlg> m_main;

    CMainDlg& apri(bool conSettings = true, DialogoLogin* dialogo = nullptr)
    {
        // The old window goes first, because the lines below replace the registry and credentials
        // it was given pointers to.
        m_main.reset();
        m_dir = std::make_unique<QTemporaryDir>();
        // The file has to be in the folder before the window is initialised, as the providers come
        // from it. Without it the page has no provider to offer, which one row of omissions()
        // relies on.
        if (conSettings)
            testenv::writeFile(m_dir->filePath(QStringLiteral("settings.cfg")), kSettings);
        m_registro = std::make_unique<Registry>(m_dir->filePath(QStringLiteral("registry.ini")));
        m_protezione = std::make_unique<CredentialSeal>();
        m_credenziali = std::make_unique<Credentials>(*m_registro, *m_protezione);
        // A fresh object puts the answer back to Ok and the count back to 0, so nothing set by one
        // test reaches the next.
        m_login = LoginFinto();
        m_prompter.clear();
        ServiziMain s;
        s.prompter = &m_prompter;
        s.registro = m_registro.get();
        s.credenziali = m_credenziali.get();
        // A test can pass a dialog of its own here; theRealLoginDialog() does so to try the
        // program's real one.
        s.dialogoLogin = dialogo ? dialogo : &m_login;
        s.online = &m_online;
        s.clock = &m_clock;
        // Reports a tray as present, so the window behaves alike on desktops with and without one.
        s.trayDisponibile = [] { return true; };
        s.creaComposizione = [](MainWindow& m) -> QWidget* { return new CComposizionePage(m); };
        s.creaCoda = [](MainWindow& m) -> QWidget* { return new CCodaPage(m); };
        m_main = std::make_unique<CMainDlg>(std::move(s));
        m_main->cartellaDati = m_dir->path();
        m_main->inizializza();
        // Two tests expect four selected items after "select all", so a contact added here changes
        // their numbers too.
        for (const Cellulare& c : {contatto("Anna", "1111111"), contatto("Bruno", "2222222"),
                                   contatto("Carla", "3333333"), contatto("Dario", "4444444")})
            m_main->rubrica.AggiungiContatto(c);
        // The sender's own contact is the one that receives the copy when the copy box is ticked.
        m_main->preferenze.mittente = contatto("Io", "9999999");
        m_main->show();
        m_main->activateWindow();
        // Qt gives a widget keyboard focus only in an active window, and several tests check
        // hasFocus(). The result is dropped, so a desktop that does not activate the window does
        // not end the test here.
        [[maybe_unused]] const bool attiva = QTest::qWaitForWindowActive(m_main.get());
        // Drops the boxes shown during start-up, so that a test finds only those it provoked
        // itself.
        m_prompter.clear();
        return *m_main;
    }
    // Relies on the tab order: the composition page is tab 0 and the queue page tab 1. Moving a
    // tab means changing this line and coda() below.
    CComposizionePage& pagina() { return *qobject_cast<CComposizionePage*>(m_main->pagine()->widget(0)); }
    QueueStore& coda() { return qobject_cast<CCodaPage*>(m_main->pagine()->widget(1))->coda(); }
    // Takes the queue's mutex by itself, so call it before a test locks that mutex, not after.
    size_t inAttesa()
    {
        std::lock_guard lock(coda().mutexCoda());
        return coda().listaInAttesa.size();
    }
    // Qt emits activated() for a choice by the user but not for setCurrentIndex(), so the signal
    // is sent by hand. That also lets a test choose the provider that is already shown. An unknown
    // name fails the test inside this helper, but the caller still goes on.
    void scegli(const char* provider)
    {
        CComposizionePage& p = pagina();
        const int i = p.boxProvider()->findText(QString::fromLatin1(provider));
        QVERIFY(i >= 0);
        p.boxProvider()->setCurrentIndex(i);
        Q_EMIT p.boxProvider()->activated(i);
    }
    // Sets the state of each item by its name column, so the former selection is replaced. A name
    // that is not in the list selects nothing and raises no failure.
    void seleziona(const QStringList& nomi)
    {
        CRubricaList* l = pagina().lista();
        l->clearSelection();
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            l->topLevelItem(i)->setSelected(nomi.contains(l->topLevelItem(i)->text(CRubricaList::Nome)));
    }
    // Types key by key at the cursor, so the page sees one change per character as with a real
    // user. Text already in the box stays.
    void scrivi(const QString& testo)
    {
        pagina().testo()->setFocus();
        QTest::keyClicks(pagina().testo(), testo);
    }

private Q_SLOTS:
    // Qt Test runs this after each test function and after each data row, failed ones included, so
    // a window does not survive into the next run.
    void cleanup() { m_main.reset(); }

    // Qt Test runs these slots in the order of declaration. A slot ending in _data fills the rows
    // for the test of the same name, which then runs once per row.
    void startUp();
    void threeContactsAndTheCopyMakeFourMessages();
    void temporaryRecipientWins();
    void omissions_data();
    void omissions();
    void mailSubjectReplacesTheSubjectEachTime();
    void subjectThatDoesNotFitRaisesTheMaximum();
    void raisedMaximumEndsWithTheLongSubject_data();
    void raisedMaximumEndsWithTheLongSubject();
    void loadMessage_data();
    void loadMessage();
    void login_data();
    void login();
    void counters_data();
    void counters();
    void selectionCounters();
    void editCommandsReachTheTextBox();
    void queuedMessageIsInTheQueueFile();
    void popupMenus();
    void pasteOnlyWhenTheClipboardHoldsText();
    void menusFollowTheActivePage();
    void listFocusAndPickers();
    void theRealLoginDialog();
    void mnemonicsOfThePageAndTheMenuDoNotClash();
    void returnPressesQueueEvenAfterAnotherButtonHadTheFocus();
    void tabLeavesTheTextBox();
    void ctrlTabFromTheProviderBoxSwitchesPages();
};

void TestComposizionePage::startUp()
{
    CMainDlg& m = apri();
    CComposizionePage& p = pagina();
    // The file has four sections, but [subject] fills the subject box instead of the provider box:
    // three providers, two subjects.
    QCOMPARE(p.boxProvider()->count(), 3);
    QCOMPARE(p.boxArgomento()->count(), 2);
    QVERIFY(p.currentProvider());
    QCOMPARE(p.currentProvider()->name, QByteArray("Blu")); // a fresh template: the first provider
    QCOMPARE(p.boxProvider()->currentText(), QStringLiteral("Blu"));
    // The 100 is the #chars value of Blu. It goes both to the counters and to the message
    // template, which later tests see drift apart when a long subject raises only the template's
    // value.
    QCOMPARE(m.contatori.maxCaratteri, 100);
    QCOMPARE(m.preferenze.modello.caratteriMax, 100);
    // The number field stays off until the temporary recipient box is ticked.
    QVERIFY(!p.campoNumero()->isEnabled());
    QCOMPARE(p.campoPrefissoInt()->text(), QStringLiteral("39"));
    QCOMPARE(p.orarioInvio().toSecsSinceEpoch(), 1'700'000'040); // the seconds dropped
    QCOMPARE(p.campoData()->dateTime(), p.campoOra()->dateTime());
    QCOMPARE(p.pulsanteAccoda()->toolTip(), QStringLiteral("Accoda i messaggi"));
    QVERIFY(!m.menuPrincipale(3)->menuAction()->isEnabled());
    QVERIFY(m.menuPrincipale(1)->menuAction()->isEnabled());
    // The queue has the page's providers.
    QCOMPARE(m.paginaComposizione()->providers().size(), size_t(3));

    // The stored provider name is looked up ignoring letter case.
    m.preferenze.modello.provider = "vErDe";
    // A second page is built on the same window because the stored name is looked up when a page
    // is created. The counters belong to the window, so Verde's 20 replaces Blu's 100 there.
    CComposizionePage altra(m);
    QCOMPARE(altra.currentProvider()->name, QByteArray("Verde"));
    QCOMPARE(altra.boxProvider()->currentText(), QStringLiteral("Verde"));
    QCOMPARE(m.contatori.maxCaratteri, 20);
    QCOMPARE(m_prompter.texts(), QStringList());
}

// The text has 12 characters and fits Verde's 20. Three selected contacts plus the copy to the
// sender give four entries, one for each recipient.
void TestComposizionePage::threeContactsAndTheCopyMakeFourMessages()
{
    apri();
    scegli("Verde");
    seleziona({QStringLiteral("Anna"), QStringLiteral("Carla"), QStringLiteral("Dario")});
    pagina().boxCopiaMittente()->click();
    scrivi(QStringLiteral("ciao a tutti"));
    QTest::mouseClick(pagina().pulsanteAccoda(), Qt::LeftButton);

    QCOMPARE(m_prompter.texts(), QStringList());
    // Held to the end of the test, because l refers to the live list and not to a copy.
    std::lock_guard lock(coda().mutexCoda());
    const CListaSMS& l = coda().listaInAttesa;
    // Selected contacts come in list order and the sender's copy comes last, which the check on
    // l.back() also uses.
    QCOMPARE(destinatari(l), (QByteArrayList{"Anna", "Carla", "Dario", "Io"}));
    // QCOMPARE wants the same type on both sides, hence the cast to the type of the message's
    // time.
    const qint32 orario = qint32(pagina().orarioInvio().toSecsSinceEpoch());
    for (const CSMS& s : l) {
        QCOMPARE(s.testo, QByteArray("ciao a tutti"));
        QCOMPARE(s.provider, QByteArray("Verde"));
        QCOMPARE(s.caratteriMax, 20);
        QCOMPARE(s.orario, orario);
    }
    QCOMPARE(l.back().destinatario.numero, QByteArray("9999999"));
}

// Two contacts are selected as well, yet one message is queued and goes to the typed recipient: a
// ticked temporary box overrides the list.
void TestComposizionePage::temporaryRecipientWins()
{
    apri();
    scegli("Verde");
    seleziona({QStringLiteral("Anna"), QStringLiteral("Bruno")});
    CComposizionePage& p = pagina();
    QTest::mouseClick(p.boxTemporaneo(), Qt::LeftButton);
    QVERIFY(p.campoNumero()->isEnabled());
    QTest::keyClicks(p.campoNome(), QStringLiteral("Ospite"));
    p.campoPrefissoInt()->setFocus();
    // The field starts with 39, so selecting it lets the typed 41 replace that value. The focus
    // then moves by itself once the field is full.
    p.campoPrefissoInt()->selectAll();
    // Two characters move on to the operator prefix, three to the number.
    QTest::keyClicks(p.campoPrefissoInt(), QStringLiteral("41"));
    QVERIFY(p.campoPrefissoOp()->hasFocus());
    QTest::keyClicks(p.campoPrefissoOp(), QStringLiteral("333"));
    QVERIFY(p.campoNumero()->hasFocus());
    QTest::keyClicks(p.campoNumero(), QStringLiteral("76543210"));
    scrivi(QStringLiteral("ciao"));
    QTest::mouseClick(p.pulsanteAccoda(), Qt::LeftButton);

    std::lock_guard lock(coda().mutexCoda());
    QCOMPARE(coda().listaInAttesa.size(), size_t(1));
    const Cellulare& d = coda().listaInAttesa.front().destinatario;
    QCOMPARE(d.nome, QByteArray("Ospite"));
    QCOMPARE(d.prefissoInt, QByteArray("41"));
    QCOMPARE(d.prefissoOp, QByteArray("333"));
    QCOMPARE(d.numero, QByteArray("7654321")); // at most seven digits
}

// The first two rows each leave out one thing the user must supply, the last one the provider
// file. The expected text has to match the program's own letter for letter, so keep its spelling
// as it is.
void TestComposizionePage::omissions_data()
{
    QTest::addColumn<bool>("conSettings");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<bool>("contatto");
    QTest::addColumn<QString>("atteso");
    QTest::newRow("empty text") << true << QString() << true << QStringLiteral("Testo vuoto");
    QTest::newRow("no contact") << true << QStringLiteral("ciao") << false
                                << QStringLiteral("Non è stato selzionato nessun contatto dalla rubrica");
    QTest::newRow("no settings.cfg") << false << QStringLiteral("ciao") << true
                                     << QStringLiteral("Non è stato selezionato nessun gestore");
}

void TestComposizionePage::omissions()
{
    QFETCH(bool, conSettings);
    QFETCH(QString, testo);
    QFETCH(bool, contatto);
    QFETCH(QString, atteso);
    apri(conSettings);
    if (contatto)
        seleziona({QStringLiteral("Anna")});
    if (!testo.isEmpty())
        scrivi(testo);
    // Cleared right before the click, so that the comparison covers only the boxes the click
    // itself brings up.
    m_prompter.clear();
    QTest::mouseClick(pagina().pulsanteAccoda(), Qt::LeftButton);
    QCOMPARE(m_prompter.texts(), QStringList{atteso});
    QCOMPARE(m_prompter.boxes().front().caption, QStringLiteral("Attenzione"));
    QCOMPARE(inAttesa(), size_t(0));
    // Where settings exist the provider is still Blu, which asks for a login. A count of 0 shows
    // that an omission is reported before the login dialog would open.
    QCOMPARE(m_login.aperture, 0);
}

void TestComposizionePage::mailSubjectReplacesTheSubjectEachTime()
{
    CMainDlg& m = apri();
    CComposizionePage& p = pagina();
    scegli("Posta");
    QCOMPARE(m.preferenze.modello.argomento, QByteArray("Dal PC"));
    QCOMPARE(p.boxArgomento()->currentText(), QStringLiteral("Dal PC"));
    QCOMPARE(m.contatori.maxCaratteri, 160);

    // Selecting the old subject makes the typed text replace it. Each key updates the template at
    // once, without leaving the field.
    p.boxArgomento()->lineEdit()->selectAll();
    QTest::keyClicks(p.boxArgomento()->lineEdit(), QStringLiteral("Mio"));
    QCOMPARE(m.preferenze.modello.argomento, QByteArray("Mio"));
    // Choosing the provider already in use counts as a new choice, so the gateway's own subject
    // overwrites the typed one.
    scegli("Posta");
    QCOMPARE(m.preferenze.modello.argomento, QByteArray("Dal PC"));
    QCOMPARE(p.boxArgomento()->currentText(), QStringLiteral("Dal PC"));

    // An HTTP provider leaves the subject alone; a subject chosen from the list is taken.
    scegli("Verde");
    QCOMPARE(m.preferenze.modello.argomento, QByteArray("Dal PC"));
    // Entry 1 is "Chiamami", the second line of the [subject] section. The page learns of the
    // choice through activated(), which setCurrentIndex() does not send.
    p.boxArgomento()->setCurrentIndex(1);
    Q_EMIT p.boxArgomento()->activated(1);
    QCOMPARE(m.preferenze.modello.argomento, QByteArray("Chiamami"));
}

void TestComposizionePage::subjectThatDoesNotFitRaisesTheMaximum()
{
    CMainDlg& m = apri();
    scegli("Verde"); // 20 characters
    m.preferenze.modello.argomento = "un argomento di ventidue";
    // The subject was written straight into the template, past the subject box, so the page has to
    // be told to measure again. With 24 characters against a limit of 20 there is no room left for
    // text.
    m.paginaComposizione()->testoModificato();
    QCOMPARE(m_prompter.texts(),
             QStringList{QStringLiteral("Argomento troppo lungo o lunghezza massima del messaggio troppo "
                                        "piccola...\nFai tu... ")});
    QCOMPARE(m.preferenze.modello.caratteriMax, 25); // 24 characters of subject, one of text
    // From the next change on, every SMS carries one character.
    scrivi(QStringLiteral("abc"));
    // Still the one box from the call above: three more key presses do not bring the warning back,
    // because the raised maximum now fits the subject.
    QCOMPARE(m_prompter.texts().size(), 1);
    QCOMPARE(m.contatori.numMessaggi, 3);
}

// The maximum raised for a subject returns to the gateway's own when the subject no longer needs
// it, and the queued parts are cut for the gateway again; a subject still too long keeps it raised.
void TestComposizionePage::raisedMaximumEndsWithTheLongSubject_data()
{
    // The maximum must leave at least one character for the text. A subject of 19 fits in 20
    // because 19 + 1 = 20, while one of 21 needs 21 + 1 = 22.
    QTest::addColumn<QString>("argomento");
    QTest::addColumn<int>("massimo");
    QTest::newRow("cleared") << QString() << 20;
    QTest::newRow("short again") << QStringLiteral("breve") << 20;
    QTest::newRow("one under the maximum") << QStringLiteral("diciannove caratter") << 20;
    // Typed anew after the clearing: raised again, to what this subject needs.
    QTest::newRow("still one too long") << QStringLiteral("ventuno caratteri, ab") << 22;
}

void TestComposizionePage::raisedMaximumEndsWithTheLongSubject()
{
    QFETCH(QString, argomento);
    QFETCH(int, massimo);
    CMainDlg& m = apri();
    scegli("Verde"); // 20 characters
    seleziona({QStringLiteral("Anna")});
    CComposizionePage& p = pagina();
    m.preferenze.modello.argomento = "un argomento di ventidue";
    m.paginaComposizione()->testoModificato();
    QCOMPARE(m.preferenze.modello.caratteriMax, 25);
    QLineEdit* campo = p.boxArgomento()->lineEdit();
    // The subject set in the template has reached the box too, so it can be selected and deleted
    // there as a user would.
    QCOMPARE(campo->text(), QStringLiteral("un argomento di ventidue"));
    campo->setFocus();
    campo->selectAll();
    QTest::keyClick(campo, Qt::Key_Delete);
    QTest::keyClicks(campo, argomento);
    QCOMPARE(m.preferenze.modello.caratteriMax, massimo);
    QCOMPARE(m.contatori.maxCaratteri, 20); // the pane names the gateway's limit throughout
    // The warning about the long subject is expected up to here. From now on, typing the text and
    // queuing it must bring up no box.
    m_prompter.clear();
    scrivi(QStringLiteral("un testo di trenta caratteri!!"));
    QTest::mouseClick(p.pulsanteAccoda(), Qt::LeftButton);
    QCOMPARE(m_prompter.texts(), QStringList());
    std::lock_guard lock(coda().mutexCoda());
    // The text has 30 characters and needs more than one part, yet one recipient makes one entry
    // in the queue. That entry carries the maximum.
    QCOMPARE(coda().listaInAttesa.size(), size_t(1));
    QCOMPARE(coda().listaInAttesa.front().caratteriMax, massimo);
    // The queue holds the subject as bytes. In the "cleared" row both sides are empty, so the old
    // long subject must not come back.
    QCOMPARE(coda().listaInAttesa.front().argomento, argomento.toLatin1());
}

void TestComposizionePage::loadMessage_data()
{
    QTest::addColumn<bool>("inRubrica");
    QTest::newRow("recipient in the phone book") << true;
    QTest::newRow("unknown recipient") << false;
}

void TestComposizionePage::loadMessage()
{
    QFETCH(bool, inRubrica);
    CMainDlg& m = apri();
    CComposizionePage& p = pagina();
    // Selected first, to show that loading a message replaces the former selection instead of
    // adding to it.
    seleziona({QStringLiteral("Anna"), QStringLiteral("Bruno")});
    CSMS s;
    s.testo = "da rivedere\r\nriga due";
    s.argomento = "Chiamami";
    s.provider = "Verde";
    s.orario = 1'600'000'000;
    s.destinatario = inRubrica ? contatto("Carla", "3333333") : contatto("Zeno", "7777777");
    p.LoadMessage(s);

    QCOMPARE(p.testo()->testo(), s.testo);
    // This time is 40 seconds past a full minute and is kept as it is, unlike the current time,
    // whose seconds the page drops.
    QCOMPARE(p.orarioInvio().toSecsSinceEpoch(), 1'600'000'000);
    QCOMPARE(p.campoData()->dateTime(), p.campoOra()->dateTime());
    QCOMPARE(p.boxProvider()->currentText(), QStringLiteral("Verde"));
    QCOMPARE(p.boxArgomento()->currentText(), QStringLiteral("Chiamami"));
    // The loaded message's provider counts from now on, as it will be queued under its name.
    QCOMPARE(p.currentProvider()->name, QByteArray("Verde"));
    QCOMPARE(m.contatori.maxCaratteri, 20);
    // The line break counts as two characters, CR and LF: 11 + 2 + 8 = 21.
    QCOMPARE(m.contatori.caratteriImmessi, int(s.testo.size()));
    QVERIFY(p.testo()->hasFocus());
    // A recipient found in the phone book is selected in the list. An unknown one goes into the
    // temporary fields, with the box ticked so that they can be edited.
    QCOMPARE(p.boxTemporaneo()->isChecked(), !inRubrica);
    QCOMPARE(p.campoNumero()->isEnabled(), !inRubrica);
    const QList<QTreeWidgetItem*> scelti = p.lista()->selectedItems();
    if (inRubrica) {
        QCOMPARE(scelti.size(), 1);
        QCOMPARE(scelti.front()->text(CRubricaList::Nome), QStringLiteral("Carla"));
    } else {
        QVERIFY(scelti.isEmpty());
        QCOMPARE(p.campoNome()->text(), QStringLiteral("Zeno"));
        QCOMPARE(p.campoPrefissoInt()->text(), QStringLiteral("39"));
        QCOMPARE(p.campoPrefissoOp()->text(), QStringLiteral("347"));
        QCOMPARE(p.campoNumero()->text(), QStringLiteral("7777777"));
    }
    // Queuing at once shows that the loaded recipient is the one in force: Carla through the
    // selection or Zeno through the temporary fields, with nothing left over for Anna or Bruno.
    QTest::mouseClick(p.pulsanteAccoda(), Qt::LeftButton);
    std::lock_guard lock(coda().mutexCoda());
    QCOMPARE(destinatari(coda().listaInAttesa), QByteArrayList{s.destinatario.nome});
    QCOMPARE(coda().listaInAttesa.front().testo, s.testo);
}

void TestComposizionePage::login_data()
{
    QTest::addColumn<int>("risposta");
    QTest::newRow("ok") << int(DialogoLogin::Ok);
    QTest::newRow("cancel") << int(DialogoLogin::Annulla);
    QTest::newRow("delete") << int(DialogoLogin::Elimina);
}

void TestComposizionePage::login()
{
    QFETCH(int, risposta);
    CMainDlg& m = apri();
    // Comes after apri(), which puts in a new fake dialog that answers Ok.
    m_login.risposta = risposta;
    scegli("Blu");
    seleziona({QStringLiteral("Anna"), QStringLiteral("Bruno")});
    scrivi(QStringLiteral("ciao"));
    QTest::mouseClick(pagina().pulsanteAccoda(), Qt::LeftButton);
    QCOMPARE(m_login.aperture, 1);
    QCOMPARE(m_login.titolo, QStringLiteral("Imposta Login e Password di Blu"));
    QCOMPARE(m_prompter.texts(), QStringList());
    const bool ok = risposta == DialogoLogin::Ok;
    // Ok queues one message for each of the two contacts. Cancel and delete both stop the whole
    // action, not just one recipient.
    QCOMPARE(inAttesa(), size_t(ok ? 2 : 0));
    if (!ok)
        return;
    // The accepted pair also shows up in the credentials menu under the provider's name, which is
    // read back here by command number.
    QCOMPARE(m.menuCredenziali()->testo(MenuCredenziali::kPrimoComando + 1), QByteArray("Blu"));

    // The second press finds the stored pair and asks nothing.
    QTest::mouseClick(pagina().pulsanteAccoda(), Qt::LeftButton);
    QCOMPARE(m_login.aperture, 1);
    std::lock_guard lock(coda().mutexCoda());
    // Two entries from the first press and two from the second, since queuing leaves the text and
    // the selection in place.
    QCOMPARE(coda().listaInAttesa.size(), size_t(4));
    for (const CSMS& s : coda().listaInAttesa) {
        QCOMPARE(s.login, QByteArray("mario"));
        QCOMPARE(s.password, QByteArray("segreta"));
    }
    // A provider without a login never asks.
    scegli("Verde");
    QTest::mouseClick(pagina().pulsanteAccoda(), Qt::LeftButton);
    QCOMPARE(m_login.aperture, 1);
}

void TestComposizionePage::counters_data()
{
    QTest::addColumn<QString>("testo");
    QTest::addColumn<bool>("colori");
    QTest::addColumn<int>("parti");
    QTest::addColumn<int>("colorate");
    // Verde: 20 characters a message.
    QTest::newRow("one character: counted, not coloured") << QStringLiteral("a") << true << 1 << 0;
    // At 20 characters a part, 50 split into 20 + 20 + 10: three parts, each with its colour.
    QTest::newRow("three parts coloured") << QString(50, QLatin1Char('x')) << true << 3 << 3;
    QTest::newRow("three parts, colours off") << QString(50, QLatin1Char('x')) << false << 3 << 0;
}

void TestComposizionePage::counters()
{
    QFETCH(QString, testo);
    QFETCH(bool, colori);
    QFETCH(int, parti);
    QFETCH(int, colorate);
    CMainDlg& m = apri();
    // Set before the typing, so that the key presses are already handled under this option.
    m.preferenze.ColoriDiversi = colori ? 1 : 0;
    scegli("Verde");
    scrivi(testo);
    QCOMPARE(m.contatori.numMessaggi, parti);
    QCOMPARE(m.contatori.caratteriImmessi, int(testo.size()));
    // After typing, the cursor stands behind the last character, so its position equals the length
    // of the text.
    QCOMPARE(m.contatori.posizioneCursore, int(testo.size()));
    QCOMPARE(m.contatori.caratteriSelezionati, 0);
    QCOMPARE(m.contatori.maxCaratteri, 20);
    QCOMPARE(int(pagina().testo()->partiColorate().size()), colorate);

    // Emptying the text leaves nothing to count.
    QVERIFY(m.comando(command::SvuotaTesto));
    QCOMPARE(m.contatori.caratteriImmessi, 0);
    QCOMPARE(m.contatori.numMessaggi, 0);
}

// The two counters exclude each other. A selection from 2 to 7 reports position 0 and 5 selected
// characters; a bare cursor at 4 reports position 4 and none selected.
void TestComposizionePage::selectionCounters()
{
    CMainDlg& m = apri();
    scrivi(QStringLiteral("ciao a tutti"));
    QTextCursor c = pagina().testo()->textCursor();
    c.setPosition(2);
    c.setPosition(7, QTextCursor::KeepAnchor);
    pagina().testo()->setTextCursor(c);
    QCOMPARE(m.contatori.posizioneCursore, 0);
    QCOMPARE(m.contatori.caratteriSelezionati, 5);
    c.setPosition(4);
    pagina().testo()->setTextCursor(c);
    QCOMPARE(m.contatori.posizioneCursore, 4);
    QCOMPARE(m.contatori.caratteriSelezionati, 0);
}

void TestComposizionePage::editCommandsReachTheTextBox()
{
    CMainDlg& m = apri();
    scrivi(QStringLiteral("ciao mondo"));
    QTextCursor c = pagina().testo()->textCursor();
    c.setPosition(4);
    // The range from 4 to 10 is the space and "mondo", six characters, so the four of "ciao"
    // remain.
    c.setPosition(10, QTextCursor::KeepAnchor);
    pagina().testo()->setTextCursor(c);
    QVERIFY(m.comando(command::EliminaSelezione));
    QCOMPARE(pagina().testo()->testo(), QByteArray("ciao"));
    QCOMPARE(m.contatori.caratteriImmessi, 4);
    // The phone-book commands still reach the list through the page.
    pagina().lista()->clearSelection();
    // Here "select all" means the contacts and not the text: the count is the four contacts that
    // apri() adds.
    QVERIFY(m.comando(command::SelezionaTutti));
    QCOMPARE(pagina().lista()->selectedItems().size(), 4);
}

void TestComposizionePage::queuedMessageIsInTheQueueFile()
{
    CMainDlg& m = apri();
    // Switched on for this test, which then expects an empty text box and a count of 0 after the
    // click.
    m.preferenze.EliminaTestoAccodato = 1;
    scegli("Verde");
    seleziona({QStringLiteral("Bruno")});
    // What keyClicks cannot type arrives as typed text does, through the document.
    pagina().testo()->insertPlainText(QString::fromUtf8("perché no"));
    QTest::mouseClick(pagina().pulsanteAccoda(), Qt::LeftButton);
    // The text box is emptied after queuing when the option says so.
    QCOMPARE(pagina().testo()->testo(), QByteArray());
    QCOMPARE(m.contatori.caratteriImmessi, 0);
    m.distruggi();

    // A second store loads the same folder after the window has shut down, so the checks below see
    // what is on disk and not the live queue.
    QueueStore letta(m_dir->path());
    letta.CaricaCode(m_prompter);
    // The store was given the prompter for its messages; an empty list means that loading had
    // nothing to report.
    QCOMPARE(m_prompter.texts(), QStringList());
    QCOMPARE(letta.listaInAttesa.size(), size_t(1));
    const CSMS& s = letta.listaInAttesa.front();
    // The text went in as Unicode and is stored with one byte per character: é is E9 in Latin-1,
    // where UTF-8 would take two bytes.
    QCOMPARE(s.testo, QByteArray("perch\xE9 no"));
    QCOMPARE(s.destinatario.nome, QByteArray("Bruno"));
    QCOMPARE(s.provider, QByteArray("Verde"));
}

void TestComposizionePage::popupMenus()
{
    CMainDlg& m = apri();
    CComposizionePage& p = pagina();
    // The list's menu: its items, and a choice goes through the main window to the list.
    QStringList voci;
    // The menu keeps control until it is closed, so the inspection is queued before the signal
    // opens it and runs from the menu's own event loop. A failed check in here leaves only the
    // lambda.
    QTimer::singleShot(0, [&voci] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator())
                voci << a->text();
        }
        for (QAction* a : menu->actions()) {
            if (a->text() == QStringLiteral("Seleziona tutti i contatti"))
                a->trigger();
        }
        // Closing the menu lets the signal emitted below return, and only then is the gathered
        // list compared.
        menu->close();
    });
    Q_EMIT p.lista()->customContextMenuRequested(QPoint(5, 5));
    QCOMPARE(voci, (QStringList{QStringLiteral("Aggiungi contatto"), QStringLiteral("Modifica contatto"),
                                QStringLiteral("Elimina contatto"), QStringLiteral("Copia numero"),
                                QStringLiteral("Copia prefisso e numero"),
                                QStringLiteral("Seleziona tutti i contatti"),
                                QStringLiteral("Svuota la rubrica")}));
    QCOMPARE(p.lista()->selectedItems().size(), 4);

    // The text box's right button opens the main menu's "&Modifica".
    QMenu* aperto = nullptr;
    QTimer::singleShot(0, [&aperto] {
        aperto = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (aperto)
            aperto->close();
    });
    Q_EMIT p.testo()->menuRichiesto(p.testo()->mapToGlobal(QPoint(5, 5)));
    // Compares pointers: the popup is the main menu's own object, not a second menu with the same
    // items. Its state, such as an enabled paste item, is therefore shared.
    QCOMPARE(aperto, m.menuPrincipale(1));
}

void TestComposizionePage::pasteOnlyWhenTheClipboardHoldsText()
{
    CMainDlg& m = apri();
    QAction* incolla = nullptr;
    // Looks for the action by the command number in its data, so a new label or position does not
    // break the search.
    for (QAction* a : m.menuPrincipale(1)->actions()) {
        if (a->data().toInt() == command::Incolla)
            incolla = a;
    }
    QVERIFY(incolla);
    QApplication::clipboard()->clear();
    // The paste item is brought up to date when the menu is about to open. Sending the signal by
    // hand does that without showing a menu, and it has to be sent again after the clipboard
    // changes.
    Q_EMIT m.menuPrincipale(1)->aboutToShow();
    QVERIFY(!incolla->isEnabled());
    QApplication::clipboard()->setText(QStringLiteral("da incollare"));
    Q_EMIT m.menuPrincipale(1)->aboutToShow();
    QVERIFY(incolla->isEnabled());
    incolla->trigger();
    QCOMPARE(pagina().testo()->testo(), QByteArray("da incollare"));
    QCOMPARE(m.contatori.caratteriImmessi, 12);
}

void TestComposizionePage::menusFollowTheActivePage()
{
    CMainDlg& m = apri();
    QVERIFY(!m.menuPrincipale(3)->menuAction()->isEnabled());
    // Menu 3 is enabled on the queue page, tab 1, and disabled on the composition page, tab 0.
    // Going there and back shows that the state follows each switch and is not just set once at
    // the start.
    m.pagine()->setCurrentIndex(1);
    QVERIFY(m.menuPrincipale(3)->menuAction()->isEnabled());
    m.pagine()->setCurrentIndex(0);
    QVERIFY(!m.menuPrincipale(3)->menuAction()->isEnabled());
    QVERIFY(m.menuPrincipale(1)->menuAction()->isEnabled());
    QVERIFY(m.menuPrincipale(2)->menuAction()->isEnabled());
}

void TestComposizionePage::listFocusAndPickers()
{
    CMainDlg& m = apri();
    CComposizionePage& p = pagina();
    // Leaving the list makes its first selected contact the template's recipient.
    seleziona({QStringLiteral("Carla"), QStringLiteral("Dario")});
    // The list has to hold the focus first, because the recipient is taken over at the moment the
    // focus leaves it. Of the two selected contacts, Carla stands first.
    p.lista()->setFocus();
    QVERIFY(p.lista()->hasFocus());
    p.testo()->setFocus();
    QCOMPARE(m.preferenze.modello.destinatario.nome, QByteArray("Carla"));

    // The two pickers hold one moment; the button takes now without its seconds.
    const QDateTime t = QDateTime::fromSecsSinceEpoch(1'650'000'000);
    p.campoData()->setDateTime(t);
    QCOMPARE(p.campoOra()->dateTime(), t);
    // Setting either picker moves the other; the lines above try it from the date and these from
    // the time.
    p.campoOra()->setDateTime(t.addSecs(3600));
    QCOMPARE(p.campoData()->dateTime(), t.addSecs(3600));
    // The clock now stands 19 seconds past a full minute, so the button has to give 1'700'003'040
    // in both pickers.
    m_clock.set(1'700'003'059);
    QTest::mouseClick(p.pulsanteOraCorrente(), Qt::LeftButton);
    QCOMPARE(p.campoData()->dateTime().toSecsSinceEpoch(), 1'700'003'040);
    QCOMPARE(p.campoOra()->dateTime().toSecsSinceEpoch(), 1'700'003'040);
}

void TestComposizionePage::theRealLoginDialog()
{
    CLoginDlg dialogo;
    apri(true, &dialogo);
    scegli("Blu");
    seleziona({QStringLiteral("Anna")});
    scrivi(QStringLiteral("ciao"));
    QString titolo;
    // The click below does not return while the modal dialog is open, so the user's part is queued
    // beforehand and runs inside the dialog's event loop. accept() then closes the dialog and lets
    // the click finish.
    QTimer::singleShot(0, [&titolo] {
        auto* d = qobject_cast<CLoginDlg*>(QApplication::activeModalWidget());
        QVERIFY(d);
        titolo = d->windowTitle();
        // The registry is new and holds no pair for Blu, so the dialog has nothing to preset.
        QVERIFY(d->campoLogin()->text().isEmpty());
        QCOMPARE(d->campoPassword()->echoMode(), QLineEdit::Password);
        d->campoLogin()->setText(QStringLiteral("anna"));
        d->campoPassword()->setText(QStringLiteral("s3greta"));
        d->accept();
    });
    QTest::mouseClick(pagina().pulsanteAccoda(), Qt::LeftButton);
    // Checked out here because the title was copied while the dialog was open. It is the same
    // title that login() expects from the fake.
    QCOMPARE(titolo, QStringLiteral("Imposta Login e Password di Blu"));
    std::lock_guard lock(coda().mutexCoda());
    QCOMPARE(coda().listaInAttesa.size(), size_t(1));
    QCOMPARE(coda().listaInAttesa.front().login, QByteArray("anna"));
    QCOMPARE(coda().listaInAttesa.front().password, QByteArray("s3greta"));
}

// Alt+letter of a label, a button or a menu title of the window does nothing when two share it.
void TestComposizionePage::mnemonicsOfThePageAndTheMenuDoNotClash()
{
    CMainDlg& m = apri();
    QStringList testi;
    for (int i = 0; i < 6; ++i)
        testi << m.menuPrincipale(i)->title();
    // findChildren() searches the whole tree below the page, so labels and buttons inside nested
    // widgets are covered too.
    for (const QLabel* l : pagina().findChildren<QLabel*>())
        testi << l->text();
    for (const QAbstractButton* b : pagina().findChildren<QAbstractButton*>())
        testi << b->text();
    for (int i = 0; i < m.pagine()->count(); ++i)
        testi << m.pagine()->tabText(i);
    // Maps each letter to the first text that uses it, so a failure can name both texts that
    // clash.
    QHash<QChar, QString> visti;
    for (const QString& t : testi) {
        const qsizetype i = t.indexOf(u'&');
        // Leaves out texts without a mark, those that end in the mark, and those where a question
        // mark follows it.
        if (i < 0 || i + 1 >= t.size() || t.at(i + 1) == u'?')
            continue;
        // Alt+letter ignores case, so "&M" and "&m" count as the same key.
        const QChar c = t.at(i + 1).toLower();
        QVERIFY2(!visti.contains(c), qPrintable(visti.value(c) + QStringLiteral(" / ") + t));
        visti.insert(c, t);
    }
    // The loop would also pass if no text had been gathered at all. A known letter in the map
    // shows that there was something to compare.
    QVERIFY(visti.contains(u'g'));
}

void TestComposizionePage::returnPressesQueueEvenAfterAnotherButtonHadTheFocus()
{
    apri();
    CComposizionePage& p = pagina();
    scegli("Verde");
    seleziona({QStringLiteral("Anna")});
    scrivi(QStringLiteral("ciao"));
    // In a Qt dialog a focused button can take over the default role. The focus therefore visits
    // another button and moves on to the provider box, where the queue button has to be the
    // default again for Return to reach it.
    p.pulsanteOraCorrente()->setFocus();
    p.boxProvider()->setFocus();
    QVERIFY(p.pulsanteAccoda()->isDefault());
    QTest::keyClick(p.boxProvider(), Qt::Key_Return);
    QCOMPARE(inAttesa(), size_t(1));
}

// The text box is one control among the others: Tab goes on to the date, Shift+Tab back to the
// subject, and no tab character lands in the message.
void TestComposizionePage::tabLeavesTheTextBox()
{
    CMainDlg& m = apri();
    CComposizionePage& p = pagina();
    m.activateWindow();
    scrivi(QStringLiteral("ciao"));
    p.testo()->setFocus();
    // Waits for the focus, since the window may become active a little later and the Tab key is
    // only meaningful once the text box holds it.
    QVERIFY(QTest::qWaitFor([&] { return p.testo()->hasFocus(); }));
    QTest::keyClick(p.testo(), Qt::Key_Tab);
    QVERIFY(p.campoData()->hasFocus());
    p.testo()->setFocus();
    QTest::keyClick(p.testo(), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(!p.testo()->hasFocus());
    QCOMPARE(p.testo()->testo(), QByteArray("ciao"));
}

// Ctrl+Tab switches the pages from the provider box too, which would take it as a letter.
void TestComposizionePage::ctrlTabFromTheProviderBoxSwitchesPages()
{
    CMainDlg& m = apri();
    scegli("Verde");
    QComboBox* box = pagina().boxProvider();
    box->setFocus();
    QVERIFY(box->hasFocus());
    QTest::keyClick(box, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(m.pagine()->currentIndex(), 1);
    // The choice is unchanged, so the box did not use the key for itself while the window switched
    // to tab 1.
    QCOMPARE(box->currentText(), QStringLiteral("Verde"));
}

// Expands to main(), which sets up the temporary home before it creates the QApplication. The
// class with Q_OBJECT is declared in this .cpp, so the moc output is included below, after the
// class.
BREVO_GUI_TEST_MAIN(TestComposizionePage)

#include "tst_composizionepage.moc"
