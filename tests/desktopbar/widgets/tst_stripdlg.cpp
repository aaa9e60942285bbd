// Zelvabar in a main window whose pages are stand-ins: a composition page that only offers its
// provider, a queue page that notes what it is given.
#include "FinestraTest.h"
#include "common/RecordingPrompter.h"
#include "composition/widgets/CTestoEdit.h"
#include "desktopbar/widgets/CStripDlg.h"
#include "desktopbar/widgets/CStripInfoDlg.h"
#include "desktopbar/widgets/PlainBarService.h"
#include "phonebook/widgets/CRubricaList.h"
#include "providers/CHttpProvider.h"
#include "records/Codec.h"
#include "records/Registry.h"
#include "shell/widgets/CMainDlg.h"
#include "shell/widgets/interfaces/CompositionPage.h"
#include "shell/widgets/interfaces/QueuePage.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Of all these answers only currentProvider() carries anything: it returns whatever
// creaComposizione put into provider, and null before that. The rest say "no providers, no contact
// selected, no login needed", so the recipient and text of a queued message can come only from the
// bar.
class ComposizioneFinta : public QWidget, public CompositionPage
{
public:
    ProviderList providers() const override { return {}; }
    std::optional<Cellulare> primoContattoSelezionato() const override { return std::nullopt; }
    bool providerRichiedeLogin() const override { return false; }
    void testoModificato() override {}
    void aggiornaControlli() override {}
    void LoadMessage(const CSMS&) override {}
    const CProvider* currentProvider() const override { return provider.get(); }
    std::unique_ptr<CProvider> provider;
};

// Keeps a copy of each message it is handed, so a test can check it after the bar has emptied its
// text box. InviaOra does nothing, so the copies stay in accodati.
class CodaFinta : public QWidget, public QueuePage
{
public:
    void AggiungiMessaggio(CSMS& m) override { accodati.append(m); }
    void InviaOra() override {}
    void aggiornaControlli() override {}
    void chiudi() override {}
    QList<CSMS> accodati;
};

// The two prefixes are fixed, so every contact made here reads +39-347- followed by numero; voci()
// and the tip rows count on that shape. The strings are taken as raw bytes, so a name with accents
// must already be in the encoding the phone book uses.
Cellulare contatto(const char* nome, const char* descrizione, const char* numero)
{
    Cellulare c;
    c.nome = nome;
    c.descrizione = descrizione;
    c.prefissoInt = "39";
    c.prefissoOp = "347";
    c.numero = numero;
    return c;
}

} // namespace

class TestStripDlg : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The file behind it lies inside m_dir, and the main window gets a plain pointer to it. It
    // must therefore go after m_main and before m_dir; both cleanup() and the order of these
    // members see to that.
    std::unique_ptr<Registry> m_registro;
    RecordingPrompter m_prompter;
    OnlineFinto m_online;
    std::unique_ptr<CMainDlg> m_main;
    // This pointer and the next are set by the creation callbacks in avviaMain, and the test never
    // deletes them. Read them only between avviaMain and cleanup().
    ComposizioneFinta* m_composizione = nullptr;
    CodaFinta* m_coda = nullptr;
    // Every address the main window asks to open, in order; emptied at each start.
    QList<QUrl> m_aperti;
    // Counts calls of infoStrip. It is not reset at a start, so info() can expect exactly 1 only
    // while no other test sends StripInfo.
    int m_info = 0;
    // Read when the creaStrip callback runs, so it has to be set before avviaMain. One test object
    // serves all the test functions: whoever sets it must put it back.
    bool m_nonCreabile = false;

    // The usual way into a test: starts the main window and returns its bar. It dereferences the
    // bar, so a test that expects none must call avviaMain instead.
    CStripDlg& apri(int bordo = 1)
    {
        avviaMain(bordo);
        return strip();
    }
    // Builds a fresh main window around recording services. The order matters: services, then
    // window, then contacts and preferences, and inizializza() last, since it is what reads the
    // saved preferences back. On return m_prompter holds only the boxes a test should care about.
    void avviaMain(int bordo)
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_registro = std::make_unique<Registry>(m_dir->filePath(QStringLiteral("registry.ini")));
        m_prompter.clear();
        m_aperti.clear();
        ServiziMain s;
        s.prompter = &m_prompter;
        s.registro = m_registro.get();
        s.online = &m_online;
        s.trayDisponibile = [] { return true; };
        // Notes the address and reports failure, so no browser starts and the logo test gets its
        // error box.
        s.apri = [this](const QUrl& u) {
            m_aperti.append(u);
            return false;
        };
        // Gives the page a provider of one part of 160 characters; colori() relies on this length
        // to split a text of 200 into two parts.
        s.creaComposizione = [this](MainWindow&) -> QWidget* {
            m_composizione = new ComposizioneFinta;
            auto p = std::make_unique<CHttpProvider>();
            p->name = "Rosso";
            p->mode = 1;
            p->chars = 160;
            m_composizione->provider = std::move(p);
            return m_composizione;
        };
        s.creaCoda = [this](MainWindow&) -> QWidget* { return m_coda = new CodaFinta; };
        // A null result plays the part of a bar that could not be created.
        s.creaStrip = [this](MainWindow& m) -> DesktopBar* {
            return m_nonCreabile ? nullptr : new CStripDlg(m);
        };
        s.infoStrip = [this](CMainDlg&) { ++m_info; };
        m_main = std::make_unique<CMainDlg>(std::move(s));
        m_main->cartellaDati = m_dir->path();
        // Each contact goes in at the head, so the book reads Annalisa, Anna, bruno. The box must
        // show Anna, Annalisa, bruno, which is neither the book's order nor the order of these
        // lines.
        m_main->rubrica.AggiungiContatto(contatto("bruno", "", "7654321"));
        m_main->rubrica.AggiungiContatto(contatto("Anna", "amica", "1234567"));
        m_main->rubrica.AggiungiContatto(contatto("Annalisa", "", "1112223"));
        // The preferences are read at start-up: the bar's options go into the registry first.
        m_main->preferenze.StripOpz.StripBordo = bordo;
        // Lower case on purpose: it has to find "Anna" with letter case ignored.
        m_main->preferenze.modello.destinatario.nome = "anna";
        m_main->preferenze.Salva(CPreferenze::kChiave, *m_registro, m_prompter);
        m_prompter.clear();
        m_main->inizializza();
        m_main->show();
        // The first run's box about the missing phone-book file goes; any other stays.
        const QList<RecordingPrompter::Box> scatole = m_prompter.boxes();
        // The boxes were copied first because this empties the recorder. Those not captioned
        // "Errore" are then asked again, which records them anew; the box about the bar that
        // cannot be created has an empty caption and so survives for nonCreabile().
        m_prompter.clear();
        for (const auto& b : scatole) {
            if (b.caption != QStringLiteral("Errore"))
                m_prompter.ask(b.text, b.caption, b.icon, b.buttons);
        }
    }
    // Looks the bar up afresh at each call. A bar must exist: with none the cast gives null and
    // the dereference is undefined, so tests for a missing bar look at m_main->strip() directly.
    CStripDlg& strip() { return *dynamic_cast<CStripDlg*>(m_main->strip()); }
    // The phone book made to hold exactly these contacts, head to tail.
    void rubrica(const QList<Cellulare>& contatti)
    {
        m_main->rubrica.SvuotaRubrica();
        for (auto it = contatti.rbegin(); it != contatti.rend(); ++it)
            m_main->rubrica.AggiungiContatto(*it); // each goes in at the head
    }
    // What the recipient box holds, top to bottom, as name and number of each item's contact.
    QStringList voci(CStripDlg& b)
    {
        QStringList out;
        // The tip describes only the chosen item, so the loop has to choose each item in turn and
        // the original choice is put back at the end, -1 included. The number is what follows the
        // last '-': "Anna, +39-347-1234567" gives "Anna/1234567". A number with a '-' of its own
        // would be cut short.
        const int scelto = b.destinatari()->currentIndex();
        for (int i = 0; i < b.destinatari()->count(); ++i) {
            b.destinatari()->setCurrentIndex(i);
            out << b.destinatari()->itemText(i) + QLatin1Char('/') +
                       b.tipDestinatario().section(QLatin1Char('-'), -1);
        }
        b.destinatari()->setCurrentIndex(scelto);
        return out;
    }
    // Lists only the menu's own level: a submenu appears as its title, and a separator as "-".
    // Mnemonic ampersands stay in the text, so expected strings must contain them.
    static QStringList testiMenu(QMenu* m)
    {
        QStringList t;
        for (QAction* a : m->actions())
            t << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return t;
    }

private Q_SLOTS:
    // Qt Test runs this after every test function and every data row, failed ones included. The
    // window goes first because it holds a pointer to the registry, the directory last because its
    // destructor deletes the registry file with it.
    void cleanup()
    {
        m_main.reset();
        m_registro.reset();
        m_dir.reset();
    }

    void creataDalleOpzioni();
    void nonCreabile();
    void destinatari();
    void destinatariDopoEliminazione();
    void ordineDestinatari_data();
    void ordineDestinatari();
    void eliminazioneMultiplaRicostruisceUnaVolta();
    void menuOvunque_data();
    void menuOvunque();
    void menuComandiTesto();
    void accodaConInvio();
    void accodaRifiuta_data();
    void accodaRifiuta();
    void escapeNonFaNulla();
    void colori();
    void tip_data();
    void tip();
    void menuContestuale();
    void logoSenzaGestore();
    void info();
};

void TestStripDlg::creataDalleOpzioni()
{
    CStripDlg& b = apri(3);
    QVERIFY(b.isVisible());
    QCOMPARE(b.lato(), lato::Basso);
    QVERIFY(b.sempreInPrimoPiano());
    QVERIFY(!b.autoHide());
    QCOMPARE(b.stato().dockedSizes[1], 33);
    QCOMPARE(b.height(), 33);
    // The comparison takes the screen to begin at 0,0. On a screen 600 high the bar must start at
    // 567 and fill the last 33 rows.
    const QRect schermo = b.screen()->geometry();
    QCOMPARE(b.geometry(), QRect(0, schermo.height() - 33, schermo.width(), 33));
    // The controls in a row across the whole width, "Accoda!" 7 pixels from the right edge.
    QCOMPARE(b.logo()->size(), QSize(113, 21));
    QVERIFY(b.destinatari()->geometry().left() > b.logo()->geometry().right());
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 before the gap of 7. A
    // box from 10 with width 100 has right() 109, and its neighbour starts at 117.
    QCOMPARE(b.testo()->geometry().left(), b.destinatari()->geometry().right() + 1 + 7);
    QCOMPARE(b.accoda()->geometry().left(), b.testo()->geometry().right() + 1 + 7);
    QCOMPARE(b.accoda()->geometry().right() + 1, schermo.width() - 7);
    // Without X11 the bar says once why it does not dock.
    QVERIFY(b.toolTip().contains(QStringLiteral("X11")));

    // "Nascondi automaticamente" from the menu: the options change and the bar tucks away.
    m_main->comando(command::StripNascondiAuto);
    QVERIFY(strip().autoHide());
    // Tucked away, the bar leaves two rows on the screen: on a height of 600 its top is at 598.
    QCOMPARE(strip().geometry().top(), schermo.height() - 2);
    // Cleared in the preferences, the bar goes.
    m_main->preferenze.StripOpz.StripVisibile = 0;
    // The changed preference takes effect through this call. From here on b may refer to a bar
    // that is gone, so only m_main->strip() is asked.
    m_main->AggiornaStrip();
    QVERIFY(!m_main->strip());
}

void TestStripDlg::nonCreabile()
{
    m_nonCreabile = true;
    // Not apri(), which would dereference the missing bar. The failure must cost one box and
    // nothing more.
    avviaMain(1);
    m_nonCreabile = false;
    QVERIFY(!m_main->strip());
    QCOMPARE(m_prompter.texts(), QStringList{QStringLiteral("Impossibile creare Zelvabar !!!!")});
    QCOMPARE(m_prompter.boxes().first().caption, QString());
    // The main window runs on without it.
    QVERIFY(m_main->isVisible());
}

void TestStripDlg::destinatari()
{
    CStripDlg& b = apri();
    QComboBox* box = b.destinatari();
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(0), QStringLiteral("Anna"));
    QCOMPARE(box->itemText(1), QStringLiteral("Annalisa"));
    QCOMPARE(box->itemText(2), QStringLiteral("bruno"));
    // The template's recipient, "anna", chooses the first name that begins with it.
    QCOMPARE(box->currentText(), QStringLiteral("Anna"));
    // Choosing "bruno" before the phone book changes gives the refilled box a choice to keep, one
    // that differs from the template's "anna". It is checked by its text, since an index may shift
    // when names are added.
    box->setCurrentIndex(2);
    m_main->rubrica.AggiungiContatto(contatto("Carla", "", "5551234"));
    QCOMPARE(strip().destinatari()->count(), 4);
    QCOMPARE(strip().destinatari()->currentText(), QStringLiteral("bruno"));
}

void TestStripDlg::destinatariDopoEliminazione()
{
    CStripDlg& b = apri();
    QCOMPARE(b.destinatari()->currentText(), QStringLiteral("Anna"));
    // "Anna" goes: "Annalisa" begins with that name and is chosen.
    for (auto it = m_main->rubrica.begin(); it != m_main->rubrica.end(); ++it) {
        if (it->nome == "Anna") {
            // The loop must stop right after the removal: the iterator's element is gone, so it
            // may not be advanced.
            m_main->rubrica.RimuoviContatto(it);
            break;
        }
    }
    QCOMPARE(b.destinatari()->currentText(), QStringLiteral("Annalisa"));
    // Now "bruno" goes while chosen: no other name begins with it, nothing is chosen.
    b.destinatari()->setCurrentIndex(1);
    // The box now holds "Annalisa" at 0 and "bruno" at 1. After this removal one item is left, and
    // it must not be chosen merely because it is the only one.
    for (auto it = m_main->rubrica.begin(); it != m_main->rubrica.end(); ++it) {
        if (it->nome == "bruno") {
            m_main->rubrica.RimuoviContatto(it);
            break;
        }
    }
    QCOMPARE(b.destinatari()->count(), 1);
    QCOMPARE(b.destinatari()->currentIndex(), -1);
}

void TestStripDlg::ordineDestinatari_data()
{
    // The phone book head to tail as name/number, and the box top to bottom.
    QTest::addColumn<QStringList>("libro");
    QTest::addColumn<QStringList>("atteso");
    // Reads the literals as UTF-8, which is why the accented row spells its letter as two bytes.
    const auto l = [](std::initializer_list<const char*> v) {
        QStringList out;
        for (const char* s : v)
            out << QString::fromUtf8(s);
        return out;
    };
    QTest::newRow("letter case ignored")
        << l({"bruno/1", "Beppe/2", "anna/3", "Carla/4"}) << l({"anna/3", "Beppe/2", "bruno/1", "Carla/4"});
    QTest::newRow("lower case sorts with upper case")
        << l({"beppe/1", "Bruno/2"}) << l({"beppe/1", "Bruno/2"});
    // The sort has to be stable: the four spellings of "anna" count as equal and stay in the order
    // 1, 2, 4, 5, with only "zoe" moving behind them.
    QTest::newRow("equal names keep the phone book's order")
        << l({"Anna/1", "ANNA/2", "zoe/3", "anna/4", "Anna/5"})
        << l({"Anna/1", "ANNA/2", "anna/4", "Anna/5", "zoe/3"});
    // "Anna" is the start of both others and comes first; then the space in "Anna Maria" sorts
    // before the B of "AnnaB".
    QTest::newRow("a name before its longer forms")
        << l({"AnnaB/1", "Anna Maria/2", "Anna/3"}) << l({"Anna/3", "Anna Maria/2", "AnnaB/1"});
    // The accented capital is byte 0xC8 in Windows-1252, above all plain letters. It therefore
    // lands after "Zoe", not beside "erica" as in a dictionary.
    QTest::newRow("accented letters after the plain ones")
        << l({"\xc3\x88rica/1", "Zoe/2", "erica/3"}) << l({"erica/3", "Zoe/2", "\xc3\x88rica/1"});
    QTest::newRow("empty") << QStringList() << QStringList();
}

void TestStripDlg::ordineDestinatari()
{
    QFETCH(QStringList, libro);
    QFETCH(QStringList, atteso);
    apri();
    QList<Cellulare> contatti;
    // "anna/3" is split into name and number, and the name is turned into Windows-1252 bytes for
    // the phone book. The pointers handed over belong to temporaries that live until the end of
    // the statement, which is enough because contatto copies them.
    for (const QString& v : libro)
        contatti << contatto(codec::toWin1252(v.section(QLatin1Char('/'), 0, 0)).constData(), "",
                             v.section(QLatin1Char('/'), 1).toLatin1().constData());
    rubrica(contatti);
    QCOMPARE(voci(strip()), atteso);
}

void TestStripDlg::eliminazioneMultiplaRicostruisceUnaVolta()
{
    CStripDlg& b = apri();
    QList<Cellulare> contatti;
    for (int i = 0; i < 300; ++i) {
        // 7919 and 300 have no common factor, so i runs through every number from 0 to 299 exactly
        // once, but shuffled: 0, 119, 238, 57 and so on. The box thus has real sorting to do.
        const QByteArray n = QByteArray::number((i * 7919) % 300);
        // Names are padded to three digits so that alphabetical order equals numeric order; the
        // number stays unpadded, as in "c007" with number "7".
        contatti << contatto(QByteArray("c" + n.rightJustified(3, '0')).constData(), "", n.constData());
    }
    rubrica(contatti);
    // The chosen contact must outlive the deletion. With the rows in name order "c151" is row 151,
    // which leaves remainder 1 when divided by 3 and so is not selected below.
    b.destinatari()->setCurrentIndex(b.destinatari()->findText(QStringLiteral("c151")));
    CRubricaList lista(m_prompter);
    lista.ImpostaRubrica(&m_main->rubrica);
    lista.Riempi();
    // What the box must hold afterwards, in the form voci() returns: toInt() drops the padding, so
    // "c007" becomes "c007/7". Every third of 300 rows is selected, so 100 go and 200 stay.
    QStringList restano;
    for (int i = 0; i < lista.topLevelItemCount(); ++i) {
        const QString nome = lista.topLevelItem(i)->text(CRubricaList::Nome);
        if (i % 3 == 0)
            lista.topLevelItem(i)->setSelected(true);
        else
            restano << nome + QLatin1Char('/') + QString::number(nome.mid(1).toInt());
    }
    // A rebuild empties the box, at once or row by row, then fills it.
    int ricostruzioni = 0;
    QAbstractItemModel* modello = b.destinatari()->model();
    // Connected only now, after the phone book has been filled, so that the earlier rebuilds are
    // not counted.
    connect(modello, &QAbstractItemModel::modelReset, this, [&ricostruzioni] { ++ricostruzioni; });
    connect(modello, &QAbstractItemModel::rowsRemoved, this, [&ricostruzioni, modello] {
        if (modello->rowCount() == 0)
            ++ricostruzioni;
    });
    // The answer has to be waiting before the command runs, because the deletion asks for
    // confirmation on the way.
    m_prompter.queueAnswer(Prompter::Answer::Yes);
    QVERIFY(lista.gestisciComando(command::EliminaContatto));
    QCOMPARE(m_main->rubrica.count(), 200);
    // One change of the phone book, one rebuild: not one per contact removed.
    QCOMPARE(ricostruzioni, 1);
    QCOMPARE(voci(b), restano);
    QCOMPARE(b.destinatari()->currentText(), QStringLiteral("c151"));
}

// "dove" is an object name, "modifica" says whether the edit submenu is expected, and "tastiera"
// chooses between the menu key and the mouse. Only the text box may offer the submenu, whichever
// way the menu is opened.
void TestStripDlg::menuOvunque_data()
{
    QTest::addColumn<QString>("dove");
    QTest::addColumn<bool>("modifica");
    QTest::addColumn<bool>("tastiera");
    QTest::newRow("text box") << QStringLiteral("testo") << true << false;
    QTest::newRow("text box, menu key") << QStringLiteral("testo") << true << true;
    QTest::newRow("recipient box") << QStringLiteral("destinatari") << false << false;
    QTest::newRow("recipient box, menu key") << QStringLiteral("destinatari") << false << true;
    QTest::newRow("logo") << QStringLiteral("logo") << false << false;
    QTest::newRow("Accoda!") << QStringLiteral("accoda") << false << false;
    QTest::newRow("the bar itself") << QStringLiteral("zelvabar") << false << false;
}

void TestStripDlg::menuOvunque()
{
    QFETCH(QString, dove);
    QFETCH(bool, modifica);
    QFETCH(bool, tastiera);
    CStripDlg& b = apri();
    // findChild looks only among descendants, so the bar's own name is handled separately.
    QWidget* w = dove == b.objectName() ? &b : b.findChild<QWidget*>(dove);
    QVERIFY(w);
    // The mouse's menu goes to the widget under the pointer: the text box's inner area.
    if (dove == QLatin1String("testo") && !tastiera)
        w = b.testo()->viewport();
    QStringList visto;
    // Must be set before the event is sent: a menu that runs its own event loop would keep
    // sendEvent from returning, and this timer, firing inside that loop, reads the menu and closes
    // it. With no menu open, visto stays empty and the comparison fails.
    QTimer::singleShot(0, this, [&visto] {
        if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            visto = testiMenu(m);
            m->close();
        }
    });
    const QPoint p(4, 4);
    QContextMenuEvent e(tastiera ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse, p,
                        w->mapToGlobal(p));
    QApplication::sendEvent(w, &e);
    // Lets the timer fire here if the menu was shown without blocking.
    QCoreApplication::processEvents();
    QStringList atteso{QStringLiteral("Sempre in primo piano"),
                       QStringLiteral("Nascondi automaticamente"),
                       QStringLiteral("-"),
                       QStringLiteral("Nascondi Brevomatrix"),
                       QStringLiteral("-"),
                       QStringLiteral("Info su Zelvabar"),
                       QStringLiteral("Chiudi Brevomatrix")};
    if (modifica)
        atteso << QStringLiteral("-") << QStringLiteral("&Modifica");
    QCOMPARE(visto, atteso);
}

void TestStripDlg::menuComandiTesto()
{
    CStripDlg& b = apri();
    QTest::keyClicks(b.testo(), QStringLiteral("resta qui"));
    // The argument true asks for the edit submenu. The menu is handed over to the caller, so the
    // pointer deletes it, submenu and all, at the end of the test.
    std::unique_ptr<QMenu> menu(b.creaMenuContestuale(true));
    auto* sotto = menu->findChild<QMenu*>(QStringLiteral("modifica"));
    QVERIFY(sotto);
    QCOMPARE(testiMenu(sotto),
             (QStringList{QStringLiteral("&Taglia"), QStringLiteral("&Copia"), QStringLiteral("&Incolla"),
                          QStringLiteral("Elimina &selezione"), QStringLiteral("&Svuota testo")}));
    // The commands act on the bar's text box, not on the main window's page.
    sotto->actions().last()->trigger();
    QCOMPARE(b.testo()->testo(), QByteArray());
    QVERIFY(m_coda->accodati.isEmpty());
}

void TestStripDlg::accodaConInvio()
{
    CStripDlg& b = apri();
    // The bar needs to be the active window for its text box to hold the focus and take the keys
    // as it would in use.
    b.activateWindow();
    b.testo()->setFocus();
    QTest::keyClicks(b.testo(), QStringLiteral("ci vediamo alle otto"));
    QTest::keyClick(b.testo(), Qt::Key_Return);
    QCOMPARE(m_coda->accodati.size(), 1);
    // A reference into the list: it is not read again once the second message is appended, since
    // that may move the elements.
    const CSMS& m = m_coda->accodati.first();
    QCOMPARE(m.testo, QByteArray("ci vediamo alle otto"));
    // The recipient was never picked by hand; it comes from the template's "anna" at start-up.
    QCOMPARE(m.destinatario.nome, QByteArray("Anna"));
    QCOMPARE(m.destinatario.numero, QByteArray("1234567"));
    // The box is empty again, the recipient stays, the focus is back in the box.
    QCOMPARE(b.testo()->testo(), QByteArray());
    QCOMPARE(b.destinatari()->currentText(), QStringLiteral("Anna"));
    QVERIFY(m_prompter.boxes().isEmpty());
    // "Accoda!" does the same.
    QTest::keyClicks(b.testo(), QStringLiteral("secondo"));
    b.accoda()->click();
    QCOMPARE(m_coda->accodati.size(), 2);
    QCOMPARE(m_coda->accodati.last().testo, QByteArray("secondo"));
}

void TestStripDlg::accodaRifiuta_data()
{
    QTest::addColumn<QString>("testo");
    QTest::addColumn<bool>("destinatario");
    QTest::addColumn<QString>("messaggio");
    QTest::newRow("no text") << QString() << true << QStringLiteral("Testo vuoto");
    QTest::newRow("no recipient") << QStringLiteral("ciao") << false
                                  << QStringLiteral("Nessun destinatario selezionato");
}

void TestStripDlg::accodaRifiuta()
{
    QFETCH(QString, testo);
    QFETCH(bool, destinatario);
    QFETCH(QString, messaggio);
    CStripDlg& b = apri();
    if (!destinatario)
        b.destinatari()->setCurrentIndex(-1);
    QTest::keyClicks(b.testo(), testo);
    // Key_Enter is the keypad's key; accodaConInvio uses Key_Return, so between them both are
    // covered.
    QTest::keyClick(b.testo(), Qt::Key_Enter);
    QVERIFY(m_coda->accodati.isEmpty());
    QCOMPARE(m_prompter.texts(), QStringList{messaggio});
    QCOMPARE(m_prompter.boxes().first().caption, QStringLiteral("Attenzione"));
    // A refused message must leave the typed text in place, so nothing has to be written twice.
    QCOMPARE(b.testo()->testo(), testo.toLatin1());
}

// Escape goes once to the text box and once to the bar, because a key press handled by one may not
// reach the other. Neither may hide the bar, empty the text or queue it.
void TestStripDlg::escapeNonFaNulla()
{
    CStripDlg& b = apri();
    QTest::keyClicks(b.testo(), QStringLiteral("resta"));
    QTest::keyClick(b.testo(), Qt::Key_Escape);
    QTest::keyClick(&b, Qt::Key_Escape);
    QVERIFY(b.isVisible());
    QCOMPARE(b.testo()->testo(), QByteArray("resta"));
    QVERIFY(m_coda->accodati.isEmpty());
}

void TestStripDlg::colori()
{
    CStripDlg& b = apri();
    const QString testo(200, QLatin1Char('a'));
    b.testo()->setFocus();
    b.testo()->setPlainText(testo);
    // 160 characters of one provider part: the first part in the text colour, the rest red.
    const auto& parti = b.testo()->partiColorate();
    // Parts are given by first and last character, both included: 200 characters end at 199. Only
    // the second part gets an extra selection, which is why sel has one entry.
    QCOMPARE(parti.size(), size_t(2));
    QCOMPARE(parti[0].start, 0);
    QCOMPARE(parti[1].end, 199);
    const auto sel = b.testo()->extraSelections();
    QCOMPARE(sel.size(), 1);
    QCOMPARE(sel.first().format.foreground().color(), QColor(255, 0, 0));
    QCOMPARE(sel.first().cursor.selectionStart(), parti[1].start);

    // With the option cleared in the preferences, or no recipient chosen, nothing is coloured.
    m_main->preferenze.ColoriDiversi = 0;
    m_main->AggiornaStrip();
    // The extra letter makes this a different text from the one already coloured, so the box has
    // to work out its colours anew.
    strip().testo()->setPlainText(testo + QLatin1Char('b'));
    QVERIFY(strip().testo()->extraSelections().isEmpty());
    m_main->preferenze.ColoriDiversi = 1;
    m_main->AggiornaStrip();
    strip().testo()->setPlainText(testo);
    QCOMPARE(strip().testo()->extraSelections().size(), 1);
    strip().destinatari()->setCurrentIndex(-1);
    strip().testo()->setPlainText(testo);
    QVERIFY(strip().testo()->extraSelections().isEmpty());
}

// The tip is at most 79 bytes. ", +39-347-1234567" takes 17, so a name of 63 makes 80, one too
// many. The cut is made at the front, leaving 62 letters of the name and the whole number.
void TestStripDlg::tip_data()
{
    QTest::addColumn<QByteArray>("nome");
    QTest::addColumn<QByteArray>("descrizione");
    QTest::addColumn<QString>("atteso");
    QTest::newRow("with description")
        << QByteArray("Anna") << QByteArray("amica") << QStringLiteral("Anna (amica), +39-347-1234567");
    QTest::newRow("without description")
        << QByteArray("Anna") << QByteArray() << QStringLiteral("Anna, +39-347-1234567");
    // 80 bytes: the first one goes.
    QTest::newRow("too long") << QByteArray(63, 'n') << QByteArray()
                              << QString(QString(62, QLatin1Char('n')) + QStringLiteral(", +39-347-1234567"));
}

void TestStripDlg::tip()
{
    QFETCH(QByteArray, nome);
    QFETCH(QByteArray, descrizione);
    QFETCH(QString, atteso);
    CStripDlg& b = apri();
    m_main->rubrica.SvuotaRubrica();
    // With an empty phone book there is no recipient and the tip must be an empty string.
    QCOMPARE(b.tipDestinatario(), QString());
    Cellulare c = contatto("", "", "1234567");
    c.nome = nome;
    c.descrizione = descrizione;
    m_main->rubrica.AggiungiContatto(c);
    b.destinatari()->setCurrentIndex(0);
    QCOMPARE(b.tipDestinatario(), atteso);
    QVERIFY(b.tipDestinatario().size() <= 79);
}

void TestStripDlg::menuContestuale()
{
    CStripDlg& b = apri();
    // Hides the member of the same name inside this test. It differs from testiMenu in marking
    // checked entries with " [x]", so one list shows both text and state.
    const auto voci = [](QMenu* m) {
        QStringList t;
        for (QAction* a : m->actions())
            t << (a->isSeparator() ? QStringLiteral("-")
                                   : a->text() + (a->isChecked() ? QStringLiteral(" [x]") : QString()));
        return t;
    };
    std::unique_ptr<QMenu> menu(b.creaMenuContestuale());
    QCOMPARE(
        voci(menu.get()),
        (QStringList{QStringLiteral("Sempre in primo piano [x]"), QStringLiteral("Nascondi automaticamente"),
                     QStringLiteral("-"), QStringLiteral("Nascondi Brevomatrix"), QStringLiteral("-"),
                     QStringLiteral("Info su Zelvabar"), QStringLiteral("Chiudi Brevomatrix")}));
    // The toggle goes to the main window, which hands the options back.
    menu->actions().at(0)->trigger();
    // Polls instead of checking once, since the change may arrive only after events have been
    // processed; the bar is fetched again at each try.
    QTRY_VERIFY(!strip().sempreInPrimoPiano());
    QCOMPARE(m_main->preferenze.StripOpz.StripPrimoPiano, 0);
    m_main->showMinimized();
    // A new menu is needed because the first was built while the window was showing. The last
    // check below matches a whole entry, so it also proves that the " [x]" is gone.
    menu.reset(strip().creaMenuContestuale());
    QVERIFY(voci(menu.get()).contains(QStringLiteral("Mostra Brevomatrix")));
    QVERIFY(!voci(menu.get()).contains(QStringLiteral("Nascondi Brevomatrix")));
    QVERIFY(voci(menu.get()).contains(QStringLiteral("Sempre in primo piano")));
}

// The apri callback answers false, so a click must both ask for one address and end in the
// warning.
void TestStripDlg::logoSenzaGestore()
{
    CStripDlg& b = apri();
    b.logo()->click();
    QCOMPARE(m_aperti.size(), 1);
    QCOMPARE(m_prompter.texts(), QStringList{QStringLiteral("Impossibile collegarsi. Errore 2")});
    QCOMPARE(m_prompter.boxes().first().icon, Prompter::Icon::Warning);
    // The image is ours and really there.
    const QImage logo = b.logo()->icon().pixmap(113, 21).toImage();
    QCOMPARE(logo.size(), QSize(113, 21));
    QVERIFY(logo.pixelColor(12, 11) != logo.pixelColor(100, 2)); // not a blank square
}

void TestStripDlg::info()
{
    apri();
    // The command ends in the infoStrip callback, which only counts, so no dialog opens to block
    // the test. The box itself is built directly below and never shown.
    m_main->comando(command::StripInfo);
    QCOMPARE(m_info, 1);
    CStripInfoDlg box;
    QCOMPARE(box.windowTitle(), QStringLiteral("Zelvabar"));
    QCOMPARE(box.findChildren<QLabel*>().size(), 4);
    auto* ok = box.findChild<QPushButton*>();
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
}

// The class with Q_OBJECT is defined in a .cpp, so the code moc generates for it is included here,
// after the class is complete.
BREVO_GUI_TEST_MAIN(TestStripDlg)
#include "tst_stripdlg.moc"
