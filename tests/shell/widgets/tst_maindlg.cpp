#include "FinestraTest.h"
#include "ServerAggiornamenti.h"
#include "app/UpdateSession.h"
#include "common/RecordingPrompter.h"
#include "delivery/ConnectionTimer.h"
#include "delivery/Dispatcher.h"
#include "phonebook/widgets/CRubricaList.h"
#include "providers/CredentialSeal.h"
#include "providers/Credentials.h"
#include "records/CRubrica.h"
#include "records/ContactEditor.h"
#include "records/QueueStore.h"
#include "records/Registry.h"
#include "shell/InstanceChannel.h"
#include "shell/widgets/Activation.h"
#include "shell/widgets/AnnouncementDialog.h"
#include "shell/widgets/CConfigSheet.h"
#include "shell/widgets/CConfigVariDlg.h"
#include "shell/widgets/CInfoStatusBar.h"
#include "shell/widgets/CLoginDlg.h"
#include "shell/widgets/CMainApp.h"
#include "shell/widgets/CMainDlg.h"
#include "shell/widgets/HelpDialog.h"
#include "shell/widgets/SingleInstance.h"
#include "shell/widgets/TrayIcon.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

#include <thread>

// The contact editor as a user who cancels it: F2 on the composition page reaches the phone-book
// list, which would otherwise open its dialog and wait. It counts the times it was opened.
class EditorAnnullato : public ContactEditor
{
public:
    explicit EditorAnnullato(int& aperto) : m_aperto(aperto) {}
    bool edit(Cellulare&, const QString&) override
    {
        ++m_aperto;
        return false;
    }

private:
    int& m_aperto;
};

// The main window driven as the user drives it, with the files of a fresh data folder.
class TestMainDlg : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Registry> m_registro;
    RecordingPrompter m_prompter;
    OnlineFinto m_online;
    // The update check's session, as the program gives the window one.
    std::unique_ptr<CurlHttpClient> m_http = creaSessioneControllo();
    std::unique_ptr<CMainDlg> m_main;
    CMainApp* m_app = nullptr;

    QString file(const QString& nome) const { return m_dir->filePath(nome); }

    CMainDlg& apri(ServiziMain servizi = {})
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QFile::copy(testenv::sourcePath(QStringLiteral("resources/settings.cfg")),
                    file(QStringLiteral("settings.cfg")));
        m_registro = std::make_unique<Registry>(file(QStringLiteral("registry.ini")));
        m_prompter.clear();
        servizi.prompter = &m_prompter;
        servizi.registro = m_registro.get();
        servizi.online = &m_online;
        servizi.httpAggiornamenti = m_http.get();
        if (!servizi.trayDisponibile)
            servizi.trayDisponibile = [] { return true; };
        conLePagine(servizi);
        m_main = std::make_unique<CMainDlg>(std::move(servizi));
        m_main->cartellaDati = m_dir->path();
        m_main->inizializza();
        m_app->collega(m_main.get());
        m_main->show();
        return *m_main;
    }
    CCodaPage& coda() { return *qobject_cast<CCodaPage*>(m_main->pagine()->widget(1)); }
    // The provider chosen on the composition page, as the user chooses it.
    void scegli(const char* provider)
    {
        auto* p = qobject_cast<CComposizionePage*>(m_main->pagine()->widget(0));
        const int i = p->boxProvider()->findText(QString::fromLatin1(provider));
        QVERIFY(i >= 0);
        p->boxProvider()->setCurrentIndex(i);
        Q_EMIT p->boxProvider()->activated(i);
    }
    // One text for Mario from the desktop bar, through a provider that needs no login.
    void accoda()
    {
        scegli("Esempio mail");
        Cellulare c;
        c.nome = "Mario";
        c.numero = "1234567";
        QVERIFY(m_main->AccodaDaStrip("ciao", c));
    }

private Q_SLOTS:
    void initTestCase() { m_app = new CMainApp(this); }
    void cleanup()
    {
        m_app->collega(nullptr);
        m_main.reset();
    }

    void startUpAndShutDown();
    void phoneBookAtStart_data();
    void phoneBookAtStart();
    void routing_data();
    void routing();
    void ownCommandsStayInTheMainWindow();
    void f1OpensTheHelpFromEitherPage();
    void menuCaptions();
    void statusBar_data();
    void statusBar();
    void trayMenu_data();
    void trayMenu();
    void trayDoubleClick_data();
    void trayDoubleClick();
    void minimiseHidesWithoutTaskbar_data();
    void minimiseHidesWithoutTaskbar();
    void confirmedClose_data();
    void confirmedClose();
    void updateCheckOncePerRun();
    void noServerNoCheck();
    void longAnnouncementStaysOnScreen();
    void versionCheckBoxNeedsAServer_data();
    void versionCheckBoxNeedsAServer();
    void trayBoxNeedsAHost_data();
    void trayBoxNeedsAHost();
    void linkFailureBox();
    void credentialsSubmenu();
    void loginDialogOverTheMainWindow();
    void sendAsSoonAsConnected();
    void barQueuingAsksForTheLogin_data();
    void barQueuingAsksForTheLogin();
    void secondStart();
    void handOverAnswers_data();
    void handOverAnswers();
    void phoneBookWrittenWhenItChanges();
    void secondStartRestoresMinimised();
    void startupIdTime_data();
    void startupIdTime();
    void secondStartToAnOlderProgram();
    void activationLines_data();
    void activationLines();
};

void TestMainDlg::startUpAndShutDown()
{
    CMainDlg& m = apri();
    // A first run: no phone book yet is an empty one, with no box; the two pages with their titles.
    QCOMPARE(m_prompter.texts(), QStringList{});
    QCOMPARE(m.rubrica.count(), qsizetype(0));
    QCOMPARE(m.windowTitle(), QStringLiteral("Brevomatrix ver 1.4"));
    QCOMPARE(m.pagine()->count(), 2);
    QCOMPARE(m.pagine()->tabText(0), QStringLiteral("Composizione messaggi"));
    QCOMPARE(m.pagine()->tabText(1), QStringLiteral("Messaggi in attesa"));
    QCOMPARE(m.pagine()->currentIndex(), 0);
    QVERIFY(m.timerConnessione()->attivo());
    QVERIFY(m.icona()->presente());
    QVERIFY(m.controlloVersionePendente);
    QVERIFY(m.segnalaNuovaVersione); // CurVer empty on a first run

    // The queue follows every change while the program runs.
    accoda();
    QTRY_VERIFY(QFileInfo(file(QStringLiteral("codaSMS.dat"))).size() > 4);

    m.preferenze.hm = 41;
    m.distruggi();
    QVERIFY(!m.timerConnessione()->attivo());
    QVERIFY(!m.icona()->presente());
    QVERIFY(QFile::exists(file(QStringLiteral("Rubrica.dat"))));
    QVERIFY(QFile::exists(file(QStringLiteral("sentSMS.dat"))));
    QueueStore letta(m_dir->path());
    letta.CaricaCode(m_prompter, false);
    QCOMPARE(letta.listaInAttesa.size(), size_t(1));
    // Only the counters at exit; the full preferences are not written.
    QCOMPARE(m_registro->readDword(CPreferenze::kChiave, "hm").value_or(0), 41u);
    QVERIFY(m_registro->readString(CPreferenze::kChiave, "CurVer", 256).has_value());
    QVERIFY(!m_registro->readDword(CPreferenze::kChiave, "opzioni").has_value());
}

// Only a phone book that is not there at all is quietly empty; one that is there and cannot be
// read (a folder in its place, a broken link) or is damaged is still said, and not written over.
void TestMainDlg::phoneBookAtStart_data()
{
    QTest::addColumn<QString>("forma");
    QTest::addColumn<bool>("box");
    QTest::newRow("missing") << QStringLiteral("manca") << false;
    QTest::newRow("empty file") << QStringLiteral("vuoto") << true;
    QTest::newRow("damaged") << QStringLiteral("danneggiato") << true;
    QTest::newRow("a folder in its place") << QStringLiteral("cartella") << true;
    QTest::newRow("broken link") << QStringLiteral("link") << true;
}

void TestMainDlg::phoneBookAtStart()
{
    QFETCH(QString, forma);
    QFETCH(bool, box);
    ServiziMain servizi;
    QTemporaryDir preparata;
    const QString rubrica = preparata.filePath(QStringLiteral("Rubrica.dat"));
    if (forma == QLatin1String("vuoto"))
        testenv::writeFile(rubrica, QByteArray());
    else if (forma == QLatin1String("danneggiato"))
        testenv::writeFile(rubrica, QByteArray("\x05\x00\xff\xff\xff\xff"));
    else if (forma == QLatin1String("cartella"))
        QVERIFY(QDir().mkdir(rubrica));
    else if (forma == QLatin1String("link"))
        QVERIFY(QFile::link(preparata.filePath(QStringLiteral("altrove/Rubrica.dat")), rubrica));
    m_dir = std::make_unique<QTemporaryDir>();
    // apri() makes its own folder: move the prepared phone book into it before the start.
    m_prompter.clear();
    m_registro = std::make_unique<Registry>(file(QStringLiteral("registry.ini")));
    QFile::copy(testenv::sourcePath(QStringLiteral("resources/settings.cfg")),
                file(QStringLiteral("settings.cfg")));
    if (forma != QLatin1String("manca"))
        QVERIFY(QFile::rename(rubrica, file(QStringLiteral("Rubrica.dat"))));
    servizi.prompter = &m_prompter;
    servizi.registro = m_registro.get();
    servizi.online = &m_online;
    servizi.trayDisponibile = [] { return true; };
    conLePagine(servizi);
    m_main = std::make_unique<CMainDlg>(std::move(servizi));
    m_main->cartellaDati = m_dir->path();
    m_main->inizializza();
    const QStringList testi = m_prompter.texts();
    if (!box) {
        QCOMPARE(testi, QStringList{});
        return;
    }
    QCOMPARE(testi.size(), 1);
    QVERIFY2(testi.first().startsWith(QStringLiteral("Impossibile caricare il file di rubrica")) ||
                 testi.first().contains(QStringLiteral("Rubrica.dat")),
             qPrintable(testi.first()));
}

void TestMainDlg::routing_data()
{
    QTest::addColumn<int>("pagina");
    QTest::addColumn<int>("tasto");
    QTest::addColumn<int>("offertoA"); // the page whose inner window is offered the command, -1 none
    QTest::addColumn<bool>("invioAvviato");
    QTest::newRow("F2 on the composition page") << 0 << int(Qt::Key_F2) << 0 << false;
    QTest::newRow("F2 on the queue page") << 1 << int(Qt::Key_F2) << 1 << false;
    QTest::newRow("F3 on the composition page") << 0 << int(Qt::Key_F3) << 0 << false;
    QTest::newRow("F3 on the queue page") << 1 << int(Qt::Key_F3) << -1 << true;
}

void TestMainDlg::routing()
{
    QFETCH(int, pagina);
    QFETCH(int, tasto);
    QFETCH(int, offertoA);
    QFETCH(bool, invioAvviato);
    CMainDlg& m = apri();
    accoda();
    // Two levels down in each page, as deep as the phone-book list and the text box sit.
    Sonda* sonde[2];
    for (int i = 0; i < 2; ++i)
        sonde[i] = new Sonda(new QWidget(m.pagine()->widget(i)));
    int editorAperto = 0;
    qobject_cast<CComposizionePage*>(m.pagine()->widget(0))->lista()->ImpostaEditor([&](QWidget*) {
        return std::make_unique<EditorAnnullato>(editorAperto);
    });
    QSignalSpy avvio(&coda().dispatcher(), &Dispatcher::invioOraAbilitato);
    m.pagine()->setCurrentIndex(pagina);
    m.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &m, Qt::Key(tasto));
    const int id = CMainApp::comandoTasto(tasto);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(sonde[i]->ricevuti, i == offertoA ? QList<int>{id} : QList<int>{});
    // The phone-book list is one of the composition page's windows, and F2 is its own.
    QCOMPARE(editorAperto, pagina == 0 && tasto == Qt::Key_F2 ? 1 : 0);
    QCOMPARE(!avvio.isEmpty(), invioAvviato);
    coda().dispatcher().attendiFine(10'000);
}

void TestMainDlg::ownCommandsStayInTheMainWindow()
{
    CMainDlg& m = apri();
    auto* sonda = new Sonda(m.pagine()->widget(0));
    m_prompter.clear();
    QVERIFY(m.comando(command::SalvaConfigurazione));
    QVERIFY(m.comando(command::PrimoCredenziali + 3));
    QVERIFY(m.comando(command::StripPrimoPiano));
    QVERIFY(sonda->ricevuti.isEmpty());
    // "Salva configurazione ora" is a full save.
    QCOMPARE(m_registro->readDword(CPreferenze::kChiave, "opzioni").value_or(0), 0x501Cu);
    QCOMPARE(m.preferenze.StripOpz.StripPrimoPiano, 0);
    // A command nobody takes is reported as such.
    QVERIFY(!m.comando(command::EliminaInviati));
    QCOMPARE(sonda->ricevuti, QList<int>{command::EliminaInviati});
}

void TestMainDlg::f1OpensTheHelpFromEitherPage()
{
    CMainDlg& m = apri();
    for (int pagina : {1, 0}) {
        m.pagine()->setCurrentIndex(pagina);
        m.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &m, Qt::Key_F1);
        auto* guida = qobject_cast<HelpDialog*>(m.guida());
        QVERIFY(guida);
        QTRY_VERIFY(guida->isVisible());
        // Our own Italian help, from the resources.
        QVERIFY(guida->browser()->toPlainText().contains(QStringLiteral("settings.cfg")));
        QVERIFY(guida->browser()->toPlainText().contains(QStringLiteral("Messaggi in attesa")));
        guida->close();
        QTRY_VERIFY(!m.guida());
    }
}

void TestMainDlg::menuCaptions()
{
    CMainDlg& m = apri();
    auto mnemonico = [](const QString& t) -> QChar {
        const qsizetype i = t.indexOf(u'&');
        return i >= 0 && i + 1 < t.size() ? t.at(i + 1).toLower() : QChar();
    };
    QStringList titoli;
    QSet<QChar> barra;
    for (int i = 0; i < 6; ++i) {
        QMenu* menu = m.menuPrincipale(i);
        QVERIFY(menu);
        titoli << menu->title();
        QVERIFY2(!barra.contains(mnemonico(menu->title())), qPrintable(menu->title()));
        barra.insert(mnemonico(menu->title()));
    }
    // Inside a menu the captions are the program's own, letter for letter, even where two share a
    // mnemonic (the key then moves between them and Return chooses).
    auto voci = [&](int i) {
        QStringList t;
        for (QAction* a : m.menuPrincipale(i)->actions())
            if (!a->isSeparator())
                t << a->text();
        return t;
    };
    auto testi = [](std::initializer_list<const char*> l) {
        QStringList t;
        for (const char* c : l)
            t << QString::fromUtf8(c);
        return t;
    };
    QCOMPARE(voci(1), testi({"&Taglia", "&Copia", "&Incolla", "Elimina &selezione", "&Svuota testo"}));
    QCOMPARE(voci(2), testi({"&Aggiungi contatto\tF2", "&Modifica contatto", "&Elimina contatto",
                             "Seleziona &tutti i contatti", "S&vuota la rubrica", "&Carica una rubrica",
                             "&Importa una rubrica", "&Salva la rubrica", "Salva la rubrica come &testo"}));
    QCOMPARE(voci(3),
             testi({"Elimina il messaggio &selezionato", "&Abilita tutti i messaggi in attesa",
                    "&Disabilita tutti i messaggi in attesa", "Elimina tutti i messaggi in &attesa",
                    "Elimina tutti i messaggi &inviati", "&Esporta come testo i messaggi selezionati"}));
    QCOMPARE(titoli, (QStringList{QStringLiteral("&Principale"), QStringLiteral("&Modifica"),
                                  QStringLiteral("&Rubrica"), QStringLiteral("C&oda messaggi"),
                                  QStringLiteral("&Configura"), QStringLiteral("&?")}));
    // Every item is a command the routing knows: a menu cannot offer what nobody routes.
    QCOMPARE(m.menuPrincipale(0)->actions().first()->text(), QStringLiteral("&Invia ora!\tF3"));
    QCOMPARE(m.menuPrincipale(4)->actions().first()->menu()->title(), QStringLiteral("Login e &Password..."));
    QCOMPARE(m.menuPrincipale(4)->actions().first()->menu()->actions().first()->text(),
             QStringLiteral("nessuna password"));
}

void TestMainDlg::statusBar_data()
{
    QTest::addColumn<qint32>("valore");
    QTest::addColumn<QString>("testo");
    QTest::newRow("zero") << 0 << QStringLiteral("0           ");
    QTest::newRow("12345") << 12345 << QStringLiteral("12345           ");
    QTest::newRow("negative") << -1 << QStringLiteral("-1           ");
}

void TestMainDlg::statusBar()
{
    QFETCH(qint32, valore);
    CMainDlg& m = apri();
    CInfoStatusBar* b = m.barraStato();
    // The composition page fills the panes at start: the sample's first gateway takes 160
    // characters, and an empty text is no message yet.
    const QStringList iniziali = {b->testo(0), b->testo(1), b->testo(2), b->testo(3), b->testo(4)};
    QCOMPARE(iniziali, (QStringList{CInfoStatusBar::formato(160), CInfoStatusBar::formato(0),
                                    CInfoStatusBar::formato(0), CInfoStatusBar::formato(0),
                                    CInfoStatusBar::formato(0)}));
    QCOMPARE(b->tooltip(1), QStringLiteral("Numero di messaggi"));
    QCOMPARE(b->tooltip(2), QStringLiteral("Numero di caratteri immessi"));
    m.contatori.caratteriSelezionati = valore;
    m.AggiornaContatori();
    QTEST(b->testo(4), "testo");
    // The bar lies under the pages, which keep their place.
    QVERIFY(b->geometry().top() >= m.pagine()->mapTo(&m, QPoint(0, m.pagine()->height())).y());
    // The last pane ends inside the window, with room for its border, normal and maximised.
    for (bool massima : {false, true}) {
        if (massima)
            m.showMaximized();
        QTest::qWait(50);
        auto* ultimo = m.barraStato()->findChild<QLabel*>(QStringLiteral("pannello5"));
        QVERIFY(ultimo);
        const int destra = ultimo->mapTo(&m, QPoint(ultimo->width(), 0)).x();
        QVERIFY2(destra <= m.width() - 3, qPrintable(QStringLiteral("%1 of %2").arg(destra).arg(m.width())));
    }
}

void TestMainDlg::trayMenu_data()
{
    QTest::addColumn<bool>("taskBar");
    QTest::addColumn<bool>("visibile");
    QTest::addColumn<QList<int>>("comandi");
    QTest::addColumn<int>("predefinito");
    using namespace command;
    QTest::newRow("tray only, shown")
        << false << true << QList<int>{Nascondi, PortaInPrimoPiano, Info, 0, ChiudiConConferma} << Nascondi;
    QTest::newRow("tray only, hidden")
        << false << false << QList<int>{Mostra, PortaInPrimoPiano, Info, 0, ChiudiConConferma} << Mostra;
    QTest::newRow("taskbar too") << true << true << QList<int>{PortaInPrimoPiano, Info, 0, ChiudiConConferma}
                                 << Info;
}

void TestMainDlg::trayMenu()
{
    QFETCH(bool, taskBar);
    QFETCH(bool, visibile);
    QList<int> comandi;
    int predefinito = -1;
    const auto voci = TrayIcon::voci(taskBar, visibile);
    for (const auto& v : voci) {
        comandi << v.comando;
        if (v.predefinita) {
            QCOMPARE(predefinito, -1);
            predefinito = v.comando;
        }
    }
    QTEST(comandi, "comandi");
    QTEST(predefinito, "predefinito");
}

void TestMainDlg::trayDoubleClick_data()
{
    QTest::addColumn<bool>("taskBar");
    QTest::addColumn<QString>("prima");
    QTest::addColumn<QString>("dopo");
    QTest::newRow("tray only: shown -> hidden") << false << "shown"
                                                << "hidden";
    QTest::newRow("tray only: hidden -> shown") << false << "hidden"
                                                << "shown";
    QTest::newRow("taskbar: shown -> minimised") << true << "shown"
                                                 << "minimised";
    // A minimised window with a taskbar button comes back instead of staying down.
    QTest::newRow("taskbar: minimised -> shown") << true << "minimised"
                                                 << "shown";
}

void TestMainDlg::trayDoubleClick()
{
    QFETCH(bool, taskBar);
    QFETCH(QString, prima);
    CMainDlg& m = apri();
    m.preferenze.IconaTaskBar = taskBar;
    if (prima == QLatin1String("hidden"))
        m.hide();
    else if (prima == QLatin1String("minimised"))
        m.showMinimized();
    QTRY_COMPARE(m.isMinimized(), prima == QLatin1String("minimised"));
    m.icona()->attivata(QSystemTrayIcon::DoubleClick);
    const QString dopo = !m.isVisible()    ? QStringLiteral("hidden")
                         : m.isMinimized() ? QStringLiteral("minimised")
                                           : QStringLiteral("shown");
    QTEST(dopo, "dopo");
}

void TestMainDlg::minimiseHidesWithoutTaskbar_data()
{
    QTest::addColumn<bool>("trayHost");
    QTest::newRow("tray host") << true;
    // Hidden with no icon to bring it back, the window would be lost: it stays minimised.
    QTest::newRow("no tray host") << false;
}

void TestMainDlg::minimiseHidesWithoutTaskbar()
{
    QFETCH(bool, trayHost);
    ServiziMain s;
    s.trayDisponibile = [trayHost] { return trayHost; };
    CMainDlg& m = apri(s);
    m.showMinimized();
    if (trayHost) {
        QTRY_VERIFY(!m.isVisible());
        // The icon brings it back in its normal state, not as a minimised window.
        m.icona()->attivata(QSystemTrayIcon::DoubleClick);
        QVERIFY(m.isVisible());
        QVERIFY(!m.isMinimized());
    } else {
        QTest::qWait(50);
        QVERIFY(m.isVisible() && m.isMinimized());
        m.icona()->attivata(QSystemTrayIcon::DoubleClick);
    }
    QVERIFY(m.result() == 0); // still running
}

void TestMainDlg::confirmedClose_data()
{
    QTest::addColumn<int>("risposta");
    QTest::addColumn<bool>("chiusa");
    QTest::newRow("Yes") << int(Prompter::Answer::Yes) << true;
    QTest::newRow("No") << int(Prompter::Answer::No) << false;
}

void TestMainDlg::confirmedClose()
{
    QFETCH(int, risposta);
    CMainDlg& m = apri();
    QSignalSpy finito(&m, &QDialog::finished);
    m_prompter.clear();
    m_prompter.queueAnswer(Prompter::Answer(risposta));
    QVERIFY(m.comando(command::ChiudiConConferma));
    QCOMPARE(m_prompter.boxes().size(), 1);
    QCOMPARE(m_prompter.boxes().first().text, QStringLiteral("Sei sicuro di voler chiudere Brevomatrix?"));
    QCOMPARE(m_prompter.boxes().first().caption, QStringLiteral("Davvero vuoi chiudermi?"));
    QCOMPARE(m_prompter.boxes().first().buttons, Prompter::Buttons::YesNo);
    QTEST(!finito.isEmpty(), "chiusa");
}

void TestMainDlg::updateCheckOncePerRun()
{
    ServerAggiornamenti server;
    QVERIFY(server.avvia());
    server.risposta = "020000\nC'\xe8 una nuova versione\n"; // the server speaks Windows-1252
    ServiziMain s;
    s.urlAggiornamenti = server.url();
    CMainDlg& m = apri(s);
    m_prompter.clear();
    m.preferenze.hm = 1000;
    m_online.on = false;
    m.timerConnessione()->OnTimer();
    QVERIFY(!m.controlloVersione()); // offline: nothing leaves the machine
    m_online.on = true;
    m.timerConnessione()->OnTimer();
    m.timerConnessione()->OnTimer();
    QTRY_COMPARE(m.preferenze.CurVer, QByteArray("01.04.00"));
    // A box of its own that blocks nothing: the program goes on while it is shown.
    QTRY_VERIFY(m.annuncio() && m.annuncio()->isVisible());
    auto* box = qobject_cast<AnnouncementDialog*>(m.annuncio());
    QVERIFY(box);
    QCOMPARE(box->testo()->text(), QStringLiteral("C'è una nuova versione\n"));
    QCOMPARE(box->testo()->textFormat(), Qt::PlainText);
    QCOMPARE(box->windowTitle(), QStringLiteral("Nuova versione di brevomatrix rilevata!!!"));
    QVERIFY(!box->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(m_prompter.boxes().size(), 0);
    QCOMPARE(server.richieste.size(), 1);
    QVERIFY(server.richieste.first().corpo.startsWith("1 010400 "));
    QVERIFY(server.richieste.first().corpo.endsWith(" 3e8"));
    m.distruggi();
    QCOMPARE(m_registro->readString(CPreferenze::kChiave, "CurVer", 256).value_or(QByteArray()),
             QByteArray("01.04.00"));
}

void TestMainDlg::noServerNoCheck()
{
    CMainDlg& m = apri();
    m_online.on = true;
    m.timerConnessione()->OnTimer();
    QVERIFY(!m.controlloVersione());
    QVERIFY(m.preferenze.CurVer.isEmpty());
}

// A long announcement keeps the box, and its OK, on the screen: the text scrolls.
void TestMainDlg::longAnnouncementStaysOnScreen()
{
    ServerAggiornamenti server;
    QVERIFY(server.avvia());
    server.risposta = "020000\n";
    for (int i = 1; i <= 200; ++i)
        server.risposta += "Riga " + QByteArray::number(i) + " dell'annuncio della nuova versione\n";
    ServiziMain s;
    s.urlAggiornamenti = server.url();
    CMainDlg& m = apri(s);
    m_online.on = true;
    m.timerConnessione()->OnTimer();
    QTRY_VERIFY(m.annuncio() && m.annuncio()->isVisible());
    auto* box = qobject_cast<AnnouncementDialog*>(m.annuncio());
    QVERIFY(QTest::qWaitForWindowExposed(box));
    const QRect schermo = box->screen()->availableGeometry();
    QVERIFY2(schermo.contains(box->frameGeometry()), qPrintable(QStringLiteral("%1x%2 at %3,%4")
                                                                    .arg(box->frameGeometry().width())
                                                                    .arg(box->frameGeometry().height())
                                                                    .arg(box->x())
                                                                    .arg(box->y())));
    QVERIFY(box->ok()->isVisible());
    QVERIFY(schermo.contains(box->ok()->mapToGlobal(box->ok()->rect().bottomRight())));
    QVERIFY(box->area()->verticalScrollBar()->isVisible());
    QVERIFY(box->testo()->text().endsWith(QStringLiteral("Riga 200 dell'annuncio della nuova versione\n")));
    // Return closes it, as OK.
    box->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(box));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!m.annuncio());
}

// Without an update server the sheet's box for the check cannot do anything: greyed out, with a
// tooltip that says why; with one it is as always.
void TestMainDlg::versionCheckBoxNeedsAServer_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("no server") << false;
    QTest::newRow("server") << true;
}

void TestMainDlg::versionCheckBoxNeedsAServer()
{
    QFETCH(bool, server);
    ServiziMain s;
    if (server)
        s.urlAggiornamenti = QStringLiteral("http://127.0.0.1:9/cgi-bin/Stats");
    CMainDlg& m = apri(s);
    m.preferenze.NoControlloVersioni = 0;
    bool abilitata = !server;
    QString suggerimento;
    bool spuntata = false;
    Qt::WindowModality modale = Qt::NonModal;
    QTimer::singleShot(0, [&] {
        auto* foglio = qobject_cast<CConfigSheet*>(QApplication::activeModalWidget());
        QVERIFY(foglio);
        modale = foglio->windowHandle()->modality();
        abilitata = foglio->vari()->versioni()->isEnabled();
        spuntata = foglio->vari()->versioni()->isChecked();
        suggerimento = foglio->vari()->versioni()->toolTip();
        foglio->reject();
    });
    QVERIFY(m.comando(command::Preferenze));
    QCOMPARE(abilitata, server);
    // Modal to the main window only: the tray icon, the bar and the help stay usable.
    QCOMPARE(modale, Qt::WindowModal);
    QVERIFY(spuntata); // the stored value is shown as it is
    QCOMPARE(suggerimento.isEmpty(), server);
    if (!server)
        QVERIFY(suggerimento.contains(QStringLiteral("server degli aggiornamenti")));
}

// Without a tray host the tray box cannot show anything: greyed out, and the page says why and
// where the window is got back instead; confirming the sheet keeps the stored choice.
void TestMainDlg::trayBoxNeedsAHost_data()
{
    QTest::addColumn<bool>("host");
    QTest::newRow("no tray host") << false;
    QTest::newRow("tray host") << true;
}

void TestMainDlg::trayBoxNeedsAHost()
{
    QFETCH(bool, host);
    ServiziMain s;
    s.trayDisponibile = [host] { return host; };
    CMainDlg& m = apri(s);
    QVERIFY(m.preferenze.IconaTrayBar);
    bool abilitata = !host, spuntata = false, spiegata = host;
    QString suggerimento;
    QTimer::singleShot(0, [&] {
        auto* foglio = qobject_cast<CConfigSheet*>(QApplication::activeModalWidget());
        QVERIFY(foglio);
        abilitata = foglio->vari()->trayBar()->isEnabled();
        spuntata = foglio->vari()->trayBar()->isChecked();
        suggerimento = foglio->vari()->trayBar()->toolTip();
        spiegata =
            !foglio->vari()->senzaTray()->isHidden() && foglio->vari()->senzaTray()->text() == suggerimento;
        foglio->accept();
    });
    QVERIFY(m.comando(command::Preferenze));
    QCOMPARE(abilitata, host);
    QVERIFY(spuntata);
    QCOMPARE(spiegata, !host);
    QCOMPARE(suggerimento.isEmpty(), host);
    if (!host)
        QVERIFY(suggerimento.contains(QStringLiteral("avviando di nuovo")));
    QVERIFY(m.preferenze.IconaTrayBar);
}

void TestMainDlg::linkFailureBox()
{
    QList<QUrl> aperti;
    ServiziMain s;
    s.apri = [&aperti](const QUrl& u) {
        aperti << u;
        return false;
    };
    CMainDlg& m = apri(s);
    m_prompter.clear();
    QVERIFY(m.comando(command::ScriviEmail));
    QCOMPARE(aperti.size(), 1);
    QCOMPARE(aperti.first().scheme(), QStringLiteral("mailto"));
    QCOMPARE(m_prompter.boxes().size(), 1);
    QCOMPARE(m_prompter.boxes().first().text, QStringLiteral("Impossibile collegarsi. Errore 2"));
    QCOMPARE(m_prompter.boxes().first().caption, QStringLiteral("Attenzione"));
    QCOMPARE(m_prompter.boxes().first().icon, Prompter::Icon::Warning);
}

// The submenu lists the stored providers; its command opens the login dialog for the provider and
// "Elimina" there removes both the pair and the item.
void TestMainDlg::credentialsSubmenu()
{
    QTemporaryDir dir;
    Registry registro(dir.filePath(QStringLiteral("cred.ini")));
    CredentialSeal protezione;
    Credentials credenziali(registro, protezione);
    QVERIFY(!credenziali.memorizza("Blu", "mario", "segreta"));
    CLoginDlg login;
    ServiziMain s;
    s.credenziali = &credenziali;
    s.dialogoLogin = &login;
    CMainDlg& m = apri(s);
    QMenu* sotto = m.menuPrincipale(4)->actions().first()->menu();
    QCOMPARE(sotto->actions().size(), 1);
    QCOMPARE(sotto->actions().first()->text(), QStringLiteral("Blu"));
    QString titolo, utente;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<CLoginDlg*>(QApplication::activeModalWidget());
        QVERIFY(d);
        titolo = d->windowTitle();
        utente = d->campoLogin()->text();
        d->done(DialogoLogin::Elimina);
    });
    sotto->actions().first()->trigger();
    QCOMPARE(titolo, QStringLiteral("Imposta Login e Password di Blu"));
    QCOMPARE(utente, QStringLiteral("mario"));
    QVERIFY(!credenziali.leggi("Blu"));
    // Empty until the next start, which shows the placeholder again.
    QVERIFY(sotto->actions().isEmpty());
}

// The login dialog, built before the main window exists, opens over it (so the focus comes back
// there when it closes), and only while open belongs to it; Return answers OK.
void TestMainDlg::loginDialogOverTheMainWindow()
{
    CMainDlg& m = apri();
    CLoginDlg login;
    login.impostaProprietario([&m]() -> QWidget* { return &m; });
    QWidget* sopra = nullptr;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<CLoginDlg*>(QApplication::activeModalWidget());
        QVERIFY(d);
        sopra = d->parentWidget();
        QVERIFY(QTest::qWaitForWindowActive(d));
        QTest::keyClicks(d->campoLogin(), QStringLiteral("mario"));
        QTest::keyClick(d->campoLogin(), Qt::Key_Return);
    });
    QCOMPARE(login.esegui(), int(DialogoLogin::Ok));
    QCOMPARE(sopra, &m);
    QCOMPARE(login.login(), QByteArray("mario"));
    QVERIFY(!login.parentWidget()); // the main window may go first
}

// "Invia appena connesso": every tick while online starts a run; offline ones do nothing.
void TestMainDlg::sendAsSoonAsConnected()
{
    CMainDlg& m = apri();
    QCOMPARE(m.timerConnessione()->kIntervalloMs, 5000);
    accoda();
    QSignalSpy avvio(&coda().dispatcher(), &Dispatcher::invioOraAbilitato);
    m_online.on = true;
    m.timerConnessione()->OnTimer();
    QVERIFY(avvio.isEmpty()); // the option is off
    m.preferenze.InviaAppenaConnesso = 1;
    m_online.on = false;
    m.timerConnessione()->OnTimer();
    QVERIFY(avvio.isEmpty());
    m_online.on = true;
    m.timerConnessione()->OnTimer();
    QVERIFY(!avvio.isEmpty());
    QVERIFY(coda().dispatcher().attendiFine(10'000));
}

// The desktop bar queues through the main window; a provider that needs a login asks for it, and
// a cancelled dialog queues nothing.
void TestMainDlg::barQueuingAsksForTheLogin_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestMainDlg::barQueuingAsksForTheLogin()
{
    QFETCH(bool, ok);
    QTemporaryDir dir;
    Registry registro(dir.filePath(QStringLiteral("cred.ini")));
    CredentialSeal protezione;
    Credentials credenziali(registro, protezione);
    CLoginDlg login;
    ServiziMain s;
    s.credenziali = &credenziali;
    s.dialogoLogin = &login;
    CMainDlg& m = apri(s);
    scegli("Esempio GET"); // its fields use <login> and <password>
    QTimer::singleShot(0, [ok] {
        auto* d = qobject_cast<CLoginDlg*>(QApplication::activeModalWidget());
        QVERIFY(d);
        d->campoLogin()->setText(QStringLiteral("mario"));
        d->campoPassword()->setText(QStringLiteral("segreta"));
        if (ok)
            d->accept();
        else
            d->reject();
    });
    Cellulare c;
    c.nome = "Anna";
    QCOMPARE(m.AccodaDaStrip("ciao", c), ok);
    std::lock_guard lock(coda().coda().mutexCoda());
    QCOMPARE(coda().coda().listaInAttesa.size(), size_t(ok ? 1 : 0));
    if (ok) {
        QCOMPARE(coda().coda().listaInAttesa.front().login, QByteArray("mario"));
        QCOMPARE(coda().coda().listaInAttesa.front().testo, QByteArray("ciao"));
        QVERIFY(credenziali.leggi("Esempio GET"));
    }
}

void TestMainDlg::secondStart()
{
    QTemporaryDir cartella;
    SingleInstance prima(cartella.path());
    SingleInstance seconda(cartella.path());
    // Nobody listens: the second start is told nothing and says the folder is in use.
    QVERIFY(!seconda.chiediPrimoPiano({}, 500));
    QVERIFY(prima.ascolta());
    QSignalSpy richiesta(&prima, &SingleInstance::primoPianoRichiesto);
    bool risposto = false;
    std::thread t([&] { risposto = seconda.chiediPrimoPiano({}, 5000); });
    QTRY_COMPARE(richiesta.count(), 1);
    t.join();
    QVERIFY(risposto);
    // Another folder is another program.
    QVERIFY(SingleInstance::nome(cartella.path()) != SingleInstance::nome(testenv::home()));

    // A peer that sends megabytes without a line feed is dropped after a few bytes, not kept in
    // memory while it goes on; the next start still gets its answer.
    QLocalSocket ostile;
    ostile.connectToServer(SingleInstance::nome(cartella.path()));
    QVERIFY(ostile.waitForConnected(2000));
    const QByteArray pezzo(64 * 1024, 'x');
    for (int i = 0; i < 64; ++i) // 4 MB, queued in this socket, going out as the loop runs
        ostile.write(pezzo);
    QTRY_COMPARE_WITH_TIMEOUT(ostile.state(), QLocalSocket::UnconnectedState, 10'000);
    QCOMPARE(richiesta.count(), 1);
    std::thread t2([&] { risposto = seconda.chiediPrimoPiano({}, 5000); });
    QTRY_COMPARE(richiesta.count(), 2);
    t2.join();
    QVERIFY(risposto);

    // The launcher's tokens reach the running program as they were given.
    const SingleInstance::Attivazione token{"weston-1234_TIME99", "openbox;host;42;0_TIME5678"};
    std::thread t3([&] { risposto = seconda.chiediPrimoPiano(token, 5000); });
    QTRY_COMPARE(richiesta.count(), 3);
    t3.join();
    QVERIFY(risposto);
    QCOMPARE(richiesta.at(2).at(0).value<SingleInstance::Attivazione>(), token);
}

void TestMainDlg::secondStartRestoresMinimised()
{
    // No tray host and no taskbar button: minimised, the window is out of the user's reach but for
    // a second start, which must bring it back (on Wayland by mapping it anew, the only way a
    // client has). Run on a real compositor too, by the Wayland session test.
    ServiziMain s;
    s.trayDisponibile = [] { return false; };
    CMainDlg& m = apri(s);
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    m.showMinimized();
    QTRY_VERIFY(m.isMinimized());

    QTemporaryDir cartella;
    SingleInstance prima(cartella.path());
    QVERIFY(prima.ascolta());
    connect(&prima, &SingleInstance::primoPianoRichiesto, &m,
            [&m](const SingleInstance::Attivazione& a) { m.PortaInPrimoPiano(a.tokenWayland, a.idAvvio); });
    QSignalSpy richiesta(&prima, &SingleInstance::primoPianoRichiesto);
    QSignalSpy visibile(m.windowHandle(), &QWindow::visibleChanged);
    SingleInstance seconda(cartella.path());
    bool risposto = false;
    std::thread t([&] { risposto = seconda.chiediPrimoPiano({"token-di-prova", {}}, 5000); });
    QTRY_COMPARE(richiesta.count(), 1);
    t.join();
    QVERIFY(risposto);
    QVERIFY(!m.isMinimized() && m.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    // Qt has forgotten the minimised state by now (xdg-shell never tells): mapped anew all the same.
    if (CMainDlg::suWayland())
        QCOMPARE(visibile.size(), 2);
    // The token is spent: no program we start later may hand it on.
    QVERIFY(qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN"));
}

// The launch's time an X11 startup id carries, which the window manager weighs against focus stealing.
void TestMainDlg::startupIdTime_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<quint32>("tempo");
    QTest::newRow("launcher's") << QByteArray("kwin;host;1234;0_TIME56789") << quint32(56789);
    QTest::newRow("largest") << QByteArray("x_TIME4294967295") << quint32(4294967295u);
    QTest::newRow("the last one counts") << QByteArray("a_TIME1_TIME2") << quint32(2);
    QTest::newRow("no time") << QByteArray("gio-123") << quint32(0);
    QTest::newRow("not a number") << QByteArray("x_TIME12ab") << quint32(0);
    QTest::newRow("too large") << QByteArray("x_TIME4294967296") << quint32(0);
}

void TestMainDlg::startupIdTime()
{
    QFETCH(QByteArray, id);
    QFETCH(quint32, tempo);
    QCOMPARE(activation::tempoDaIdAvvio(id), tempo);
}

void TestMainDlg::secondStartToAnOlderProgram()
{
    // A running program of an earlier version knows only the plain line and drops any other: the
    // second start with a token still brings it forward, asking the plain way.
    QTemporaryDir cartella;
    QLocalServer vecchio;
    QVERIFY(vecchio.listen(SingleInstance::nome(cartella.path())));
    QByteArrayList righe;
    connect(&vecchio, &QLocalServer::newConnection, this, [&] {
        QLocalSocket* s = vecchio.nextPendingConnection();
        connect(s, &QLocalSocket::readyRead, s, [&righe, s] {
            if (!s->canReadLine())
                return;
            righe.append(s->readLine());
            if (righe.last() == SingleInstance::kRichiesta)
                s->write(SingleInstance::kRisposta);
            s->disconnectFromServer();
        });
    });
    bool risposto = false;
    SingleInstance seconda(cartella.path());
    std::thread t([&] { risposto = seconda.chiediPrimoPiano({"tok", {}}, 5000); });
    QTRY_COMPARE(righe.size(), 2);
    t.join();
    QVERIFY(risposto);
    QCOMPARE(righe, (QByteArrayList{"Attiva XDG_ACTIVATION_TOKEN=tok\n", SingleInstance::kRichiesta}));
}

void TestMainDlg::activationLines_data()
{
    QTest::addColumn<QByteArray>("riga");
    QTest::addColumn<bool>("richiesta");
    QTest::addColumn<QByteArray>("tokenWayland");
    QTest::addColumn<QByteArray>("idAvvio");
    QTest::newRow("plain") << QByteArray("PortaInPrimoPiano\n") << true << QByteArray() << QByteArray();
    QTest::newRow("both") << QByteArray("Attiva XDG_ACTIVATION_TOKEN=a=b DESKTOP_STARTUP_ID=x_TIME1\n")
                          << true << QByteArray("a=b") << QByteArray("x_TIME1");
    QTest::newRow("only the id") << QByteArray("Attiva DESKTOP_STARTUP_ID=x\n") << true << QByteArray()
                                 << QByteArray("x");
    QTest::newRow("a later field") << QByteArray("Attiva NUOVO=1 XDG_ACTIVATION_TOKEN=t\n") << true
                                   << QByteArray("t") << QByteArray();
    QTest::newRow("token too long") << "Attiva XDG_ACTIVATION_TOKEN=" + QByteArray(256, 'a') + "\n"
                                    << true << QByteArray() << QByteArray();
    QTest::newRow("control byte") << QByteArray("Attiva XDG_ACTIVATION_TOKEN=a\x01b\n") << true
                                  << QByteArray() << QByteArray();
    QTest::newRow("unended") << QByteArray("Attiva XDG_ACTIVATION_TOKEN=t") << false << QByteArray()
                             << QByteArray();
    QTest::newRow("another verb") << QByteArray("Accoda x\n") << false << QByteArray() << QByteArray();
    QTest::newRow("plain, unended") << QByteArray("PortaInPrimoPiano") << false << QByteArray()
                                    << QByteArray();
}

void TestMainDlg::activationLines()
{
    QFETCH(QByteArray, riga);
    QFETCH(bool, richiesta);
    QFETCH(QByteArray, tokenWayland);
    QFETCH(QByteArray, idAvvio);
    const auto a = SingleInstance::leggiRichiesta(riga);
    QCOMPARE(a.has_value(), richiesta);
    if (!a)
        return;
    QCOMPARE(a->tokenWayland, tokenWayland);
    QCOMPARE(a->idAvvio, idAvvio);
    // What is read is what a second start with those tokens writes.
    QCOMPARE(SingleInstance::leggiRichiesta(SingleInstance::richiesta(*a)), a);
}

// What the program answers to messages handed over, and when it queues them: only a readable
// request, in time, once a window takes them.
void TestMainDlg::handOverAnswers_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("queued");
    QTest::newRow("queued") << QStringLiteral("ok") << QByteArray("accodati 2") << 2;
    QTest::newRow("after the sender gave up") << QStringLiteral("late") << QByteArray("scaduto") << 0;
    QTest::newRow("no window yet") << QStringLiteral("unset") << QByteArray("nonpronto") << 0;
    QTest::newRow("unreadable records")
        << QStringLiteral("garbage") << QByteArray("errore messaggi illeggibili") << 0;
    QTest::newRow("the window says no")
        << QStringLiteral("refused") << QByteArray("errore chiusura in corso") << 0;
}

void TestMainDlg::handOverAnswers()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, answer);
    QFETCH(int, queued);
    QTemporaryDir cartella;
    SingleInstance istanza(cartella.path());
    QVERIFY(istanza.ascolta());
    std::vector<QByteArray> ricevuti;
    if (kind != QLatin1String("unset")) {
        istanza.impostaAccoglienza([&](std::vector<CSMS>& messaggi) -> std::optional<QString> {
            if (kind == QLatin1String("refused"))
                return QStringLiteral("chiusura in corso");
            for (const CSMS& m : messaggi)
                ricevuti.push_back(m.testo);
            return std::nullopt;
        });
    }
    std::vector<CSMS> messaggi(2);
    messaggi[0].testo = "uno";
    messaggi[1].testo = "due";
    const qint64 scadenza = instanceChannel::adessoMs() + (kind == QLatin1String("late") ? -1 : 10'000);
    QByteArray richiesta = instanceChannel::richiestaAccoda(messaggi, scadenza);
    if (kind == QLatin1String("garbage"))
        richiesta = instanceChannel::kAccoda + " " + QByteArray::number(scadenza) + " 4\nxxxx";

    QLocalSocket s;
    s.connectToServer(SingleInstance::nome(cartella.path()));
    QVERIFY(s.waitForConnected(2000));
    // In pieces, as a large request arrives.
    s.write(richiesta.left(20));
    s.flush();
    QTest::qWait(50);
    s.write(richiesta.mid(20));
    QTRY_VERIFY(s.canReadLine());
    QCOMPARE(s.readLine().trimmed(), answer);
    QCOMPARE(int(ricevuti.size()), queued);
    if (queued)
        QCOMPARE(ricevuti, (std::vector<QByteArray>{"uno", "due"}));
}

// Added, changed and removed contacts reach Rubrica.dat while the window is open, not only at its
// exit; the start itself writes nothing.
void TestMainDlg::phoneBookWrittenWhenItChanges()
{
    CMainDlg& m = apri();
    const QString path = file(QStringLiteral("Rubrica.dat"));
    QVERIFY(!QFile::exists(path));
    const auto onDisk = [&] {
        CRubrica letta;
        RecordingPrompter quiet;
        QStringList nomi;
        if (QFile::exists(path) && letta.CaricaRubrica(path, QStringLiteral("sm2"), quiet)) {
            for (const Cellulare& c : letta)
                nomi << QString::fromLatin1(c.nome + '/' + c.numero);
        }
        return nomi;
    };
    Cellulare anna;
    anna.nome = "Anna";
    anna.numero = "111";
    const CRubrica::Posizione a = m.rubrica.AggiungiContatto(anna);
    QTRY_COMPARE(onDisk(), QStringList{QStringLiteral("Anna/111")});
    Cellulare bruno = anna;
    bruno.nome = "Bruno";
    m.rubrica.AggiungiContatto(bruno);
    anna.numero = "222";
    m.rubrica.ModificaContatto(a, anna); // two changes in a row: the newest is what stays
    QTRY_COMPARE(onDisk(), (QStringList{QStringLiteral("Bruno/111"), QStringLiteral("Anna/222")}));
    m.rubrica.RimuoviContatto(a);
    QTRY_COMPARE(onDisk(), QStringList{QStringLiteral("Bruno/111")});
    QCOMPARE(m_prompter.texts(), QStringList{});

    // The exit still writes it, after whatever write is on its way.
    m.rubrica.SvuotaRubrica();
    m.rubrica.AggiungiContatto(anna);
    m.distruggi();
    QCOMPARE(onDisk(), QStringList{QStringLiteral("Anna/222")});
}

BREVO_GUI_TEST_MAIN(TestMainDlg)
#include "tst_maindlg.moc"
