/*
 * Builds windows one at a time with and without the English translation and compares the texts
 * they show with a table of expected pairs. Each test first calls parla() to choose the language
 * and only then creates its window or menu, so that texts looked up during construction are
 * already in that language. A table row goes through crea(), which makes the window from a short
 * key, and leggi(), which pulls one text out of it. The translator is application-wide state, so
 * it is taken out again after every row. The last test measures widths on the settings sheet's
 * pages instead of comparing words.
 */
#include "common/GuiTestMain.h"
#include "common/RecordingPrompter.h"
#include "phonebook/widgets/CContattoDlg.h"
#include "queue/widgets/CEliminaVecchiDlg.h"
#include "records/Clock.h"
#include "shell/Language.h"
#include "shell/widgets/CAboutDlg.h"
#include "shell/widgets/CConfigSheet.h"
#include "shell/widgets/CLoginDlg.h"
#include "shell/widgets/TrayIcon.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QTranslator>

#include <functional>
#include <memory>

// The windows in the language the program installs: their texts, those of their Designer forms
// and the names a screen reader reads, in English with the translation and Italian without it;
// and in both languages every text of the sheet's pages has the room it asks for.
namespace {

enum class Lingua
{
    // The language of the source texts: it needs no translator, so choosing it means having none
    // installed.
    Italiano,
    Inglese
};

// What a row reads from a window: its title, a child's property by the child's name, a tab's
// title, or the text of the button box's button of a role.
struct Caso
{
    // One of the keys crea() knows. The fields are plain pointers to string literals, so copying a
    // row into the test data is harmless: the literals live as long as the program.
    const char* finestra;
    const char* oggetto; // empty: the window; "tab:N"; "bottone:ROLE"; otherwise a child's objectName
    // Read only when oggetto names a child; titles, tabs and buttons leave it empty.
    const char* proprieta;
    const char* italiano;
    const char* inglese;
};

} // namespace

// QTest carries column values in QVariant, which needs these declarations for the program's own
// types. They must stand at global scope, outside the unnamed namespace, and before the first
// addColumn or QFETCH that uses the types.
Q_DECLARE_METATYPE(Lingua)
Q_DECLARE_METATYPE(Caso)

class TestDialoghiLingua : public QObject
{
    Q_OBJECT

    RecordingPrompter m_prompter;
    FixedClock m_clock{1'700'000'000};
    // Holds the installed translator; null means the windows speak Italian. The application does
    // not take ownership, so the object has to live here for as long as it is installed.
    std::unique_ptr<QTranslator> m_traduzione;

    void parla(Lingua l)
    {
        // The old translator goes first, so at most one is ever installed: asking for English
        // twice does not stack two, and asking for Italian twice does nothing.
        if (m_traduzione) {
            QCoreApplication::removeTranslator(m_traduzione.get());
            m_traduzione.reset();
        }
        if (l == Lingua::Italiano)
            return;
        // The program's own translation, as language::installa finds it for an English session.
        m_traduzione = std::make_unique<QTranslator>();
        // Name, separator and language make up the resource looked for, such as brevomatrix_en
        // under :/i18n. A failed check here leaves only this helper; the calling test carries on
        // but is already marked as failed.
        QVERIFY(m_traduzione->load(QLocale(QLocale::English), QStringLiteral("brevomatrix"),
                                   QStringLiteral("_"), QStringLiteral(":/i18n")));
        QVERIFY(QCoreApplication::installTranslator(m_traduzione.get()));
    }

    std::unique_ptr<QWidget> crea(const QString& finestra)
    {
        if (finestra == QLatin1String("sheet"))
            return std::make_unique<CConfigSheet>(m_prompter);
        if (finestra == QLatin1String("login"))
            return std::make_unique<CLoginDlg>();
        // No function for opening links is passed: the rows only read texts and never click.
        if (finestra == QLatin1String("about"))
            return std::make_unique<CAboutDlg>(nullptr);
        if (finestra == QLatin1String("contatto"))
            return std::make_unique<CContattoDlg>(m_prompter);
        if (finestra == QLatin1String("elimina"))
            return std::make_unique<CEliminaVecchiDlg>(m_prompter, m_clock);
        // An unknown key gives null, which texts() checks before it reads anything.
        return nullptr;
    }

    static QString leggi(QWidget& w, const Caso& c)
    {
        const QString oggetto = QString::fromUtf8(c.oggetto);
        if (oggetto.isEmpty())
            return w.windowTitle();
        // The prefix is four characters long, so "tab:3" leaves "3", the tab counted from zero.
        if (oggetto.startsWith(QLatin1String("tab:"))) {
            auto* schede = w.findChild<QTabWidget*>();
            return schede ? schede->tabText(oggetto.mid(4).toInt()) : QString();
        }
        if (oggetto.startsWith(QLatin1String("bottone:"))) {
            // Eight characters are dropped: "bottone:reject" leaves "reject". The button is found
            // by its role because its text is the very thing under test.
            const QString ruolo = oggetto.mid(8);
            const auto scatole = w.findChildren<QDialogButtonBox*>();
            for (QDialogButtonBox* b : scatole) {
                for (QAbstractButton* p : b->buttons()) {
                    const auto r = b->buttonRole(p);
                    if ((ruolo == QLatin1String("accept") && r == QDialogButtonBox::AcceptRole) ||
                        (ruolo == QLatin1String("reject") && r == QDialogButtonBox::RejectRole) ||
                        (ruolo == QLatin1String("destructive") && r == QDialogButtonBox::DestructiveRole))
                        return p->text();
                }
            }
            return QString();
        }
        QWidget* figlio = w.findChild<QWidget*>(oggetto);
        // A missing child yields a text such as "<no giorni>", so the failed comparison tells
        // which name was not found.
        return figlio ? figlio->property(c.proprieta).toString() : QStringLiteral("<no %1>").arg(oggetto);
    }

private Q_SLOTS:
    // QTest runs this after every data row, even a failed one; without it English would leak into
    // the next test.
    void cleanup() { parla(Lingua::Italiano); }

    void englishIsBuiltIn() { QVERIFY(language::tradotte().contains(QStringLiteral("en"))); }

    void texts_data()
    {
        QTest::addColumn<Lingua>("lingua");
        QTest::addColumn<Caso>("caso");
        const QList<Caso> casi = {
            {"sheet", "", "", "Configurazione", "Settings"},
            {"sheet", "tab:0", "", "Utente", "User"},
            {"sheet", "tab:1", "", "Messaggio", "Message"},
            {"sheet", "tab:2", "", "Gestore", "Provider"},
            {"sheet", "tab:3", "", "Connessione", "Connection"},
            {"sheet", "tab:4", "", "Vari", "Miscellaneous"},
            {"sheet", "tab:5", "", "Zelvabar", "Zelvabar"},
            {"sheet", "bottone:reject", "", "Annulla", "Cancel"},
            {"sheet", "etichettaNome", "text", "Nome mittente", "Sender name"},
            {"sheet", "OreSilenzioAttive", "text", "&Ore di silenzio: non spedire dalle",
             "&Quiet hours: do not send from"},
            {"sheet", "OreSilenzioDa", "accessibleName", "Inizio delle ore di silenzio",
             "Start of the quiet hours"},
            {"sheet", "lunghezza", "accessibleName", "Lunghezza del messaggio", "Message length"},
            {"login", "", "", "Imposta Login e Password", "Set Login and Password"},
            {"login", "etichettaLogin", "text", "Login", "Login"},
            {"login", "etichettaPassword", "text", "Password", "Password"},
            {"login", "bottone:accept", "", "OK", "OK"},
            {"login", "bottone:reject", "", "Cancel", "Cancel"},
            {"login", "bottone:destructive", "", "Elimina", "Delete"},
            {"about", "", "", "Brevomatrix - Info", "About Brevomatrix"},
            {"about", "versione", "text", "Brevomatrix - Versione " BREVO_VERSION,
             "Brevomatrix - Version " BREVO_VERSION},
            {"about", "invitoEmail", "text", "Scrivimi all'indirizzo", "Write to me at"},
            {"about", "linkSito", "accessibleName", "Sito del programma", "The program's website"},
            {"contatto", "", "", "Inserisci nuovo contatto", "Add a new contact"},
            {"contatto", "etichettaPrefissoInt", "text", "Prefisso internazionale", "Country code"},
            {"contatto", "annulla", "text", "Cancel", "Cancel"},
            {"elimina", "", "", "Elimina i messaggi più vecchi", "Delete the older messages"},
            {"elimina", "giorni", "accessibleName", "Numero di giorni", "Number of days"},
        };
        for (const Caso& c : casi) {
            // An empty oggetto reads as "title" in the row's name, so the first case gives "it
            // sheet title" and "en sheet title".
            const char* cosa = *c.oggetto ? c.oggetto : "title";
            QTest::addRow("it %s %s", c.finestra, cosa) << Lingua::Italiano << c;
            QTest::addRow("en %s %s", c.finestra, cosa) << Lingua::Inglese << c;
        }
    }

    void texts()
    {
        QFETCH(Lingua, lingua);
        QFETCH(Caso, caso);
        parla(lingua);
        const std::unique_ptr<QWidget> w = crea(QString::fromUtf8(caso.finestra));
        QVERIFY(w);
        QCOMPARE(leggi(*w, caso),
                 QString::fromUtf8(lingua == Lingua::Inglese ? caso.inglese : caso.italiano));
    }

    // The tray icon's menu, built anew each time it opens.
    void trayMenu_data()
    {
        QTest::addColumn<Lingua>("lingua");
        QTest::addColumn<QStringList>("voci");
        QTest::newRow("it") << Lingua::Italiano
                            << QStringList{QStringLiteral("Nascondi (Doppio Click)"),
                                           QStringLiteral("Porta in primo piano (Click)"),
                                           QStringLiteral("Informazioni su Brevomatrix"), QStringLiteral(""),
                                           QStringLiteral("Chiudi Brevomatrix")};
        QTest::newRow("en") << Lingua::Inglese
                            << QStringList{QStringLiteral("Hide (Double Click)"),
                                           QStringLiteral("Bring to front (Click)"),
                                           QStringLiteral("About Brevomatrix"), QStringLiteral(""),
                                           QStringLiteral("Quit Brevomatrix")};
    }
    void trayMenu()
    {
        QFETCH(Lingua, lingua);
        QFETCH(QStringList, voci);
        parla(lingua);
        QStringList testi;
        // The entries come from a static call, so no icon has to exist. Comparing whole lists also
        // checks their number and order, including the fourth entry, whose text is empty.
        for (const TrayIcon::Voce& v : TrayIcon::voci(false, true))
            testi << v.testo;
        QCOMPARE(testi, voci);
    }

    // A longer English text must widen the sheet, not be cut: on every page, each box, button and
    // one-line label shown is as wide as its text asks.
    void sheetTextsFit_data()
    {
        QTest::addColumn<Lingua>("lingua");
        QTest::newRow("it") << Lingua::Italiano;
        QTest::newRow("en") << Lingua::Inglese;
    }
    void sheetTextsFit()
    {
        QFETCH(Lingua, lingua);
        parla(lingua);
        CConfigSheet s(m_prompter);
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        for (int i = 0; i < s.schede()->count(); ++i) {
            s.schede()->setCurrentIndex(i);
            // Changing page only queues some of the layout work; it has to be done before widths
            // are measured, or they could be stale.
            QCoreApplication::processEvents();
            const auto bottoni = s.findChildren<QAbstractButton*>();
            for (QAbstractButton* b : bottoni) {
                // The search returns the buttons of all pages; the visibility test keeps those on
                // the current one. With a hint of 140 pixels, a width of 120 fails and the message
                // shows the text.
                if (b->isVisible() && !b->text().isEmpty())
                    QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
            }
            const auto etichette = s.findChildren<QLabel*>();
            for (QLabel* l : etichette) {
                // A label that wraps may be narrower than its hint, since it continues on further
                // lines.
                if (l->isVisible() && !l->wordWrap())
                    QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
            }
        }
    }
};

// The Q_OBJECT class is defined in a .cpp, so moc's output is included below, once the class is
// complete.
BREVO_GUI_TEST_MAIN(TestDialoghiLingua)
#include "tst_dialoghi_lingua.moc"
