#include "FinestraTest.h"
#include "common/RecordingPrompter.h"
#include "delivery/DialUpLine.h"
#include "records/Registry.h"
#include "shell/widgets/CAboutDlg.h"
#include "shell/widgets/CConfigConnessioneDlg.h"
#include "shell/widgets/CConfigProviderDlg.h"
#include "shell/widgets/CConfigSheet.h"
#include "shell/widgets/CConfigStripDlg.h"
#include "shell/widgets/CConfigUserDlg.h"
#include "shell/widgets/CConfigVariDlg.h"
#include "shell/widgets/CMainDlg.h"
#include "shell/widgets/TrayIcon.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSemaphore>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

// The preferences sheet's pages as the user works them, and what the main window does after OK.
// A main window on a fresh data folder with the sample settings.cfg, for the steps the sheet
// sets off in it; adatta fills in the services a test changes.
struct ConFinestra
{
    QTemporaryDir dir;
    Registry registro{dir.filePath(QStringLiteral("r.ini"))};
    OnlineFinto online;
    CMainDlg m;

    ConFinestra(Prompter& prompter, const std::function<void(ServiziMain&)>& adatta)
        : m([&] {
              QFile::copy(testenv::sourcePath(QStringLiteral("resources/settings.cfg")),
                          dir.filePath(QStringLiteral("settings.cfg")));
              ServiziMain servizi;
              servizi.prompter = &prompter;
              servizi.registro = &registro;
              servizi.online = &online;
              adatta(servizi);
              conLePagine(servizi);
              return servizi;
          }())
    {
        m.cartellaDati = dir.path();
        m.inizializza();
    }
};

class TestConfigSheet : public QObject
{
    Q_OBJECT

    RecordingPrompter m_prompter;

    // On the box or the round button itself, where a stretched control takes its clicks.
    static void clic(QAbstractButton* b)
    {
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }
    static void mostra(QWidget& w)
    {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    // Typing as the user does: every key goes where the focus is at that moment.
    static void digita(const QString& testo)
    {
        for (QChar c : testo)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }

    // Runs f on the sheet once it is open modally, then presses OK or Annulla.
    static void quandoAperto(const std::function<void(CConfigSheet&)>& f, bool ok)
    {
        QTimer::singleShot(0, [f, ok] {
            auto* foglio = qobject_cast<CConfigSheet*>(QApplication::activeModalWidget());
            QVERIFY(foglio);
            f(*foglio);
            if (ok)
                foglio->accept();
            else
                foglio->reject();
        });
    }

private Q_SLOTS:
    void init() { m_prompter.clear(); }

    void tabsInOrder()
    {
        CConfigSheet s(m_prompter);
        QCOMPARE(s.windowTitle(), QStringLiteral("Configurazione"));
        QStringList titoli;
        for (int i = 0; i < s.schede()->count(); ++i)
            titoli << s.schede()->tabText(i);
        QCOMPARE(titoli, (QStringList{QStringLiteral("Utente"), QStringLiteral("Messaggio"),
                                      QStringLiteral("Gestore"), QStringLiteral("Connessione"),
                                      QStringLiteral("Vari"), QStringLiteral("Zelvabar")}));
    }

    // Nothing changed in the pages: what comes back is what went in.
    void untouchedSheetChangesNothing()
    {
        CPreferenze p;
        p.impostaOpzioni(0x7FFF & ~0x0800u);
        p.impostaStripOpz(0x13);
        p.timeout = 77;
        p.modello.caratteriMax = 99;
        p.mittente.nome = "Gi\xf2";
        p.mittente.prefissoInt = "39";
        CConfigSheet s(m_prompter);
        s.daPreferenze(p);
        CPreferenze q;
        s.inPreferenze(q);
        QCOMPARE(q.opzioni(), p.opzioni());
        QCOMPARE(q.stripOpz(), p.stripOpz());
        QCOMPARE(q.timeout, 77u);
        QCOMPARE(q.modello.caratteriMax, 99);
        QCOMPARE(q.mittente.nome, p.mittente.nome);
        QCOMPARE(q.modello.nomeMittente, p.mittente.nome);
    }

    void prefixesMoveOn()
    {
        CConfigSheet s(m_prompter);
        s.daPreferenze(CPreferenze());
        mostra(s);
        s.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s));
        CConfigUserDlg* u = s.utente();
        u->campoPrefissoInt()->setFocus();
        digita(QStringLiteral("3933"));
        // The fourth character went to the next field.
        QCOMPARE(u->campoPrefissoInt()->text(), QStringLiteral("393"));
        QCOMPARE(u->campoPrefissoOp()->text(), QStringLiteral("3"));
        digita(QStringLiteral("3312345678"));
        QCOMPARE(u->campoPrefissoOp()->text(), QStringLiteral("333"));
        QCOMPARE(u->campoNumero()->text(), QStringLiteral("1234567"));
        QVERIFY(u->campoNumero()->hasFocus());
    }

    // A stored text longer than its field's limit is shown whole and refused when read.
    void tooLongStoredPrefixIsRefused()
    {
        CPreferenze p;
        p.mittente.prefissoOp = "3331";
        CConfigSheet s(m_prompter);
        s.daPreferenze(p);
        QCOMPARE(s.utente()->campoPrefissoOp()->text(), QStringLiteral("3331"));
        mostra(s);
        s.accept();
        QCOMPARE(s.result(), int(QDialog::Rejected));
        QCOMPARE(m_prompter.texts(), QStringList{QStringLiteral("Non digitare più di 3 caratteri.")});
        // Nor can the user leave the page.
        s.schede()->setCurrentIndex(2);
        QCOMPARE(s.schede()->currentIndex(), 0);
    }

    void timeout_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<bool>("accettato");
        QTest::newRow("number") << QStringLiteral("30") << true;
        QTest::newRow("zero") << QStringLiteral("0") << true;
        QTest::newRow("letters") << QStringLiteral("abc") << false;
        QTest::newRow("negative") << QStringLiteral("-5") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("beyond 32 bits") << QStringLiteral("4294967296") << false;
    }
    void timeout()
    {
        QFETCH(QString, testo);
        QFETCH(bool, accettato);
        CPreferenze p;
        p.DisconnettiAuto = 1;
        CConfigSheet s(m_prompter);
        s.daPreferenze(p);
        mostra(s);
        s.schede()->setCurrentIndex(3);
        s.connessione()->campoTimeout()->setText(testo);
        s.accept();
        QCOMPARE(s.result() == QDialog::Accepted, accettato);
        QCOMPARE(m_prompter.texts(),
                 accettato ? QStringList{}
                           : QStringList{QStringLiteral("Digitare un numero intero positivo.")});
        if (accettato) {
            s.inPreferenze(p);
            QCOMPARE(p.timeout, testo.toUInt());
        }
    }

    // The quiet hours' pair of fields: checked only when the box is on, then kept in the record.
    void quietHours_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("across midnight") << true << QStringLiteral("22:30") << QStringLiteral("6:15") << true;
        QTest::newRow("no such hour") << true << QStringLiteral("25:00") << QStringLiteral("07:00") << false;
        QTest::newRow("end not a time")
            << true << QStringLiteral("22:00") << QStringLiteral("sette") << false;
        QTest::newRow("off: not checked") << false << QStringLiteral("x") << QStringLiteral("y") << true;
    }
    void quietHours()
    {
        QFETCH(bool, on);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, accepted);
        CPreferenze p;
        CConfigSheet s(m_prompter);
        s.daPreferenze(p);
        mostra(s);
        auto* box = s.findChild<QCheckBox*>(QStringLiteral("OreSilenzioAttive"));
        auto* da = s.findChild<QLineEdit*>(QStringLiteral("OreSilenzioDa"));
        auto* a = s.findChild<QLineEdit*>(QStringLiteral("OreSilenzioA"));
        QVERIFY(box && da && a);
        QCOMPARE(da->text(), QStringLiteral("22:00")); // off by default, the night shown
        QVERIFY(!da->isEnabled());
        s.schede()->setCurrentWidget(box->parentWidget());
        if (on)
            clic(box);
        QCOMPARE(da->isEnabled(), on);
        da->setText(from);
        a->setText(to);
        s.accept();
        QCOMPARE(s.result() == QDialog::Accepted, accepted);
        QCOMPARE(m_prompter.texts(),
                 accepted ? QStringList{}
                          : QStringList{QStringLiteral("Digitare un orario nella forma HH:MM.")});
        if (accepted) {
            s.inPreferenze(p);
            QCOMPARE(p.OreSilenzioAttive, on ? 1 : 0);
            QCOMPARE(p.OreSilenzioDa, on ? 22u * 60 + 30 : 22u * 60);
            QCOMPARE(p.OreSilenzioA, on ? 6u * 60 + 15 : 7u * 60);
        }
    }

    void timeoutFollowsAutoDisconnect()
    {
        CConfigSheet s(m_prompter);
        s.daPreferenze(CPreferenze());
        mostra(s);
        s.schede()->setCurrentIndex(3);
        QVERIFY(!s.connessione()->campoTimeout()->isEnabled());
        clic(s.connessione()->disconnetti());
        QVERIFY(s.connessione()->campoTimeout()->isEnabled());
        clic(s.connessione()->disconnetti());
        QVERIFY(!s.connessione()->campoTimeout()->isEnabled());
    }

    void oneIconStaysOn()
    {
        CConfigSheet s(m_prompter);
        s.daPreferenze(CPreferenze()); // tray on, taskbar off
        mostra(s);
        s.schede()->setCurrentIndex(4);
        clic(s.vari()->trayBar());
        QCOMPARE(m_prompter.boxes().size(), 1);
        QCOMPARE(m_prompter.boxes().first().text, CConfigVariDlg::kNessunaIcona);
        QCOMPARE(m_prompter.boxes().first().caption, QStringLiteral("Attenzione"));
        QVERIFY(s.vari()->trayBar()->isChecked());
        // With the taskbar on, the tray may go.
        clic(s.vari()->taskBar());
        clic(s.vari()->trayBar());
        QCOMPARE(m_prompter.boxes().size(), 1);
        QVERIFY(!s.vari()->trayBar()->isChecked());
    }

    void lengthSlider()
    {
        CPreferenze p;
        p.modello.caratteriMax = 200; // outside the slider's range
        CConfigSheet s(m_prompter);
        s.daPreferenze(p);
        mostra(s);
        s.schede()->setCurrentIndex(2);
        QCOMPARE(s.gestore()->cursore()->value(), 160);
        QCOMPARE(s.gestore()->campo()->text(), QStringLiteral("200"));
        QCOMPARE(s.gestore()->cursore()->minimum(), 10);
        QCOMPARE(s.gestore()->cursore()->tickInterval(), 5);
        s.gestore()->cursore()->setValue(100);
        QCOMPARE(s.gestore()->campo()->text(), QStringLiteral("100"));
        s.accept();
        s.inPreferenze(p);
        QCOMPARE(p.modello.caratteriMax, 100);
    }

    void barEdge_data()
    {
        QTest::addColumn<int>("bordo");
        QTest::addColumn<int>("radio");
        QTest::newRow("top") << 1 << 0;
        QTest::newRow("bottom") << 3 << 1;
        QTest::newRow("left: none selected") << 0 << -1;
    }
    void barEdge()
    {
        QFETCH(int, bordo);
        CPreferenze p;
        p.StripOpz.StripBordo = bordo;
        CConfigSheet s(m_prompter);
        s.daPreferenze(p);
        mostra(s);
        s.schede()->setCurrentIndex(5);
        QTEST(s.zelvabar()->radio, "radio");
        QCOMPARE(s.zelvabar()->inCima()->isChecked(), s.zelvabar()->radio == 0);
        QCOMPARE(s.zelvabar()->inFondo()->isChecked(), s.zelvabar()->radio == 1);
        clic(s.zelvabar()->inFondo());
        QCOMPARE(s.zelvabar()->bordo, 3);
        QVERIFY(!s.zelvabar()->inCima()->isChecked());
        clic(s.zelvabar()->inCima());
        QCOMPARE(s.zelvabar()->bordo, 1);
        s.accept();
        s.inPreferenze(p);
        QCOMPARE(p.StripOpz.StripBordo, 1);
    }

    // The arrow keys move between the two positions and select.
    void barEdgeArrowKeys_data()
    {
        QTest::addColumn<int>("bordo");
        QTest::addColumn<int>("tasto");
        QTest::addColumn<int>("dopo");
        QTest::newRow("top, Down") << 1 << int(Qt::Key_Down) << 3;
        QTest::newRow("bottom, Up") << 3 << int(Qt::Key_Up) << 1;
    }
    void barEdgeArrowKeys()
    {
        QFETCH(int, bordo);
        QFETCH(int, tasto);
        CPreferenze p;
        p.StripOpz.StripBordo = bordo;
        CConfigSheet s(m_prompter);
        s.daPreferenze(p);
        mostra(s);
        s.schede()->setCurrentIndex(5);
        QRadioButton* da = bordo == 3 ? s.zelvabar()->inFondo() : s.zelvabar()->inCima();
        da->setFocus();
        QTRY_VERIFY(da->hasFocus());
        QTest::keyClick(da, Qt::Key(tasto));
        QTEST(s.zelvabar()->bordo, "dopo");
        QFETCH(int, dopo);
        QCOMPARE(s.zelvabar()->inFondo()->isChecked(), dopo == 3);
        QCOMPARE(s.zelvabar()->inCima()->isChecked(), dopo == 1);
        QVERIFY((dopo == 3 ? s.zelvabar()->inFondo() : s.zelvabar()->inCima())->hasFocus());
    }

    // OK: the preferences take the pages' values, are saved, and the icon follows its option.
    void stepsAfterOk_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Annulla") << false;
    }
    void stepsAfterOk()
    {
        QFETCH(bool, ok);
        ConFinestra f(m_prompter, [](ServiziMain& s) { s.trayDisponibile = [] { return true; }; });
        CMainDlg& m = f.m;
        Registry& registro = f.registro;
        m.show();
        QVERIFY(m.icona()->presente());
        quandoAperto(
            [](CConfigSheet& s) {
                s.schede()->setCurrentIndex(4);
                clic(s.vari()->taskBar());
                clic(s.vari()->trayBar());
                s.schede()->setCurrentIndex(2);
                s.gestore()->cursore()->setValue(100);
                s.schede()->setCurrentIndex(0);
                s.utente()->campoNome()->setText(QStringLiteral("Giò"));
            },
            ok);
        QVERIFY(m.comando(command::Preferenze));
        QCOMPARE(m.preferenze.modello.caratteriMax, ok ? 100 : 160);
        QCOMPARE(m.preferenze.IconaTaskBar, ok ? 1 : 0);
        QCOMPARE(m.icona()->presente(), !ok);
        QCOMPARE(m.preferenze.mittente.nome, ok ? QByteArray("Gi\xf2") : QByteArray());
        QCOMPARE(m.preferenze.modello.nomeMittente, m.preferenze.mittente.nome);
        QCOMPARE(registro.readDword(CPreferenze::kChiave, "opzioni").has_value(), ok);
        if (ok)
            QCOMPARE(*registro.readDword(CPreferenze::kChiave, "opzioni"), 0x301Cu);
        QVERIFY(m.isVisible()); // the taskbar change hid and showed the window once
        m.distruggi();
    }

    // Auto-disconnect turned on in the sheet while the connection manager cannot be reached: the
    // dispatcher's warning, and the option is stored cleared. A manager that hangs is asked off the
    // UI thread: the window goes on while it waits (here it answers only once the test lets it).
    void autoDisconnectNeedsTheLine_data()
    {
        QTest::addColumn<bool>("appeso");
        QTest::newRow("manager answers at once") << false;
        QTest::newRow("manager hangs") << true;
    }
    void autoDisconnectNeedsTheLine()
    {
        QFETCH(bool, appeso);
        struct SenzaLinea : DialUpLine
        {
            bool appeso = false;
            QSemaphore via;
            bool disponibile() override
            {
                // Had the window waited here, the release would never come: "reachable" then,
                // and the checks below fail.
                return appeso && !via.tryAcquire(1, 10'000);
            }
            bool attende() const override { return appeso; }
            Esito riaggancia() override { return Esito::NonRaggiungibile; }
        } linea;
        linea.appeso = appeso;
        ConFinestra f(m_prompter, [&linea](ServiziMain& s) { s.linea = &linea; });
        CMainDlg& m = f.m;
        Registry& registro = f.registro;
        m_prompter.clear();
        quandoAperto(
            [](CConfigSheet& s) {
                s.schede()->setCurrentIndex(3);
                clic(s.connessione()->disconnetti());
            },
            true);
        QVERIFY(m.comando(command::Preferenze));
        if (appeso) {
            QVERIFY(m_prompter.boxes().isEmpty()); // still waiting for the answer
            QCOMPARE(m.preferenze.DisconnettiAuto, 1);
            linea.via.release();
        }
        QTRY_COMPARE(m_prompter.boxes().size(), 1);
        QVERIFY(m_prompter.boxes().first().text.startsWith(
            QStringLiteral("Impossibile raggiungere \"NetworkManager\"")));
        QCOMPARE(m.preferenze.DisconnettiAuto, 0);
        QCOMPARE(*registro.readDword(CPreferenze::kChiave, "opzioni") & 0x20u, 0u);
        m.distruggi();
    }

    void aboutLinks_data()
    {
        QTest::addColumn<bool>("riesce");
        QTest::newRow("opened") << true;
        QTest::newRow("cannot open") << false;
    }
    void aboutLinks()
    {
        QFETCH(bool, riesce);
        QList<QUrl> aperti;
        CAboutDlg a([&](const QUrl& u) {
            aperti << u;
            return riesce;
        });
        QCOMPARE(a.windowTitle(), QStringLiteral("Brevomatrix - Info"));
        // The project's one version, the same that both programs print for --version.
        QStringList testi;
        for (const QLabel* l : a.findChildren<QLabel*>())
            testi << l->text();
        QVERIFY2(
            testi.contains(QStringLiteral("Brevomatrix - Versione %1").arg(QLatin1String(BREVO_VERSION))),
            qPrintable(testi.join(u'|')));
        mostra(a);
        QCOMPARE(a.linkEmail()->colore(), CStaticLink::coloreNonVisitato());
        QVERIFY(a.linkEmail()->font().underline());
        QTest::mouseClick(a.linkEmail(), Qt::LeftButton);
        QCOMPARE(aperti, QList<QUrl>{QUrl(QStringLiteral("mailto:") + CAboutDlg::email())});
        QCOMPARE(a.linkEmail()->visitato(), riesce);
        QCOMPARE(a.linkEmail()->colore(),
                 riesce ? CStaticLink::coloreVisitato() : CStaticLink::coloreNonVisitato());
        QCOMPARE(a.linkSito()->colore(), CStaticLink::coloreNonVisitato());
        // A new box starts blue again.
        CAboutDlg b([](const QUrl&) { return true; });
        QVERIFY(!b.linkEmail()->visitato());
    }

    // What the user types goes into a field at once: the sheet opens on its page's first field,
    // and Ctrl+Tab takes the focus on to the next page's, never to the tab bar.
    void sheetOpensOnAField()
    {
        CConfigSheet s(m_prompter);
        s.daPreferenze(CPreferenze{});
        mostra(s);
        QVERIFY(QTest::qWaitFor([&] { return s.focusWidget() != nullptr; }));
        QVERIFY(s.schede()->currentWidget()->isAncestorOf(s.focusWidget()));
        QTest::keyClick(s.focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(s.schede()->currentIndex(), 1);
        QVERIFY(s.focusWidget() && s.schede()->currentWidget()->isAncestorOf(s.focusWidget()));
    }

    // The box opens on OK: Return closes it and opens nothing; Tab reaches the links.
    void aboutReturnCloses()
    {
        QList<QUrl> aperti;
        CAboutDlg a([&](const QUrl& u) {
            aperti << u;
            return true;
        });
        mostra(a);
        QVERIFY(QTest::qWaitFor([&] { return a.focusWidget() != nullptr; }));
        QVERIFY(!qobject_cast<CStaticLink*>(a.focusWidget()));
        QTest::keyClick(a.focusWidget(), Qt::Key_Return);
        QVERIFY(aperti.isEmpty());
        QCOMPARE(a.result(), int(QDialog::Accepted));
    }

    // On a light window the links are the classic blue and purple; on a dark one the palette's.
    void linkColoursFollowTheTheme()
    {
        const QPalette prima = QApplication::palette();
        QCOMPARE(CStaticLink::coloreNonVisitato(), QColor(0, 0, 255));
        QPalette scura = prima;
        scura.setColor(QPalette::Window, QColor(30, 30, 30));
        scura.setColor(QPalette::Link, QColor(120, 170, 255));
        QApplication::setPalette(scura);
        QCOMPARE(CStaticLink::coloreNonVisitato(), QColor(120, 170, 255));
        QApplication::setPalette(prima);
    }
};

BREVO_GUI_TEST_MAIN(TestConfigSheet)
#include "tst_configsheet.moc"
