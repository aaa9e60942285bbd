/*
 * Drives a CRubricaList over a real CRubrica and checks rows, phone book, clipboard and prompts
 * after commands, header clicks and direct changes to the phone book. Most tests start with
 * lista(), which builds and shows the pair; before it m_rubrica and m_lista are null, so the
 * helpers that read them must come later. Boxes and file dialogs are answered from m_prompter, the
 * contact editor from m_editor, so an answer has to be set before the command that asks for it.
 * Results are read from the rows with colonna() and from the phone book with nomiRubrica(), and
 * verificaCoerenza() ties the two together.
 */
#include "FinestraRubrica.h"
#include "common/RecordingPrompter.h"
#include "phonebook/widgets/CRubricaList.h"
#include "records/CRubrica.h"
#include "records/ContactEditor.h"

#include <QClipboard>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList sl(std::initializer_list<const char*> testi)
{
    QStringList out;
    for (const char* t : testi)
        out << QString::fromUtf8(t);
    return out;
}

// The defaults give contacts that differ in name alone, so a test spells out only the fields it
// depends on. The arguments follow how often tests need them, not the column order: the
// international prefix comes last.
Cellulare contatto(const char* nome, const char* numero = "1234567", const char* prefissoOp = "347",
                   const char* descrizione = "", const char* prefissoInt = "39")
{
    Cellulare c;
    c.nome = nome;
    c.descrizione = descrizione;
    c.prefissoInt = prefissoInt;
    c.prefissoOp = prefissoOp;
    c.numero = numero;
    return c;
}

// Answers the editor as the user would: confirms with the given contact, or cancels.
class EditorFinto : public ContactEditor
{
public:
    // The caption is recorded before the answer is looked at, so a cancelled edit leaves its trace
    // too. On confirmation the whole contact is overwritten, whatever the list passed in; on
    // cancel it is left untouched.
    bool edit(Cellulare& c, const QString& caption) override
    {
        didascalie.append(caption);
        if (!risposta)
            return false;
        c = *risposta;
        return true;
    }
    // Empty means the user cancels. The value stays after use, so a test that wants a later edit
    // cancelled must reset it.
    std::optional<Cellulare> risposta;
    // One entry for each time the editor was opened: its size tells how often, and an empty list
    // proves it never was.
    QStringList didascalie;
};

} // namespace

// The phone-book list on its own, fed by a real phone book and answered through the prompter.
class TestRubricaList : public QObject
{
    Q_OBJECT

    RecordingPrompter m_prompter;
    // The list below keeps a plain pointer to this phone book. Members are destroyed in reverse
    // order of declaration, so with this one declared first the list goes before what it points
    // to.
    std::unique_ptr<CRubrica> m_rubrica;
    std::unique_ptr<CRubricaList> m_lista;
    EditorFinto m_editor;

    // Returns a shown list, filled and in ascending name order, whatever the order of the
    // arguments. The phone book itself keeps the reverse of that order: for Bea, Anna it holds
    // Anna, Bea. Tests that compare nomiRubrica() rely on this.
    CRubricaList& lista(std::initializer_list<Cellulare> contatti)
    {
        m_rubrica = std::make_unique<CRubrica>();
        // Added at the head one by one: the phone book holds them in reverse.
        for (const Cellulare& c : contatti)
            m_rubrica->AggiungiContatto(c);
        m_lista = std::make_unique<CRubricaList>(m_prompter);
        // The list asks this factory for an editor and receives ownership of it. What it gets is a
        // thin Rimando that passes the call on to m_editor, so the answer and the captions outlive
        // the editor object and the test can still read them.
        m_lista->ImpostaEditor([this](QWidget*) {
            struct Rimando : ContactEditor
            {
                EditorFinto& e;
                explicit Rimando(EditorFinto& e) : e(e) {}
                bool edit(Cellulare& c, const QString& d) override { return e.edit(c, d); }
            };
            return std::make_unique<Rimando>(m_editor);
        });
        m_lista->ImpostaRubrica(m_rubrica.get());
        m_lista->Riempi();
        m_lista->resize(600, 300);
        m_lista->show();
        // Header clicks and grabbed pixels need a window that is really up. A failed wait aborts
        // with qFatal, because QVERIFY returns without a value and cannot be used in a function
        // that returns a reference.
        if (!QTest::qWaitForWindowExposed(m_lista.get()))
            qFatal("the list never showed");
        return *m_lista;
    }

    // The cells of one column from the top row down, in the order the rows stand. The column is
    // the logical one, which differs from its place on the screen for the description.
    QStringList colonna(int c = CRubricaList::Nome) const
    {
        QStringList out;
        for (int i = 0; i < m_lista->topLevelItemCount(); ++i)
            out << m_lista->topLevelItem(i)->text(c);
        return out;
    }

    // Names in the phone book's own order, which sorting the rows does not touch.
    QByteArrayList nomiRubrica() const
    {
        QByteArrayList out;
        for (const Cellulare& c : *m_rubrica)
            out << c.nome;
        return out;
    }

    // Replaces the selection with the rows whose name matches exactly, letter case included. Rows
    // with the same name are all selected, and a name that is not there is passed over without a
    // failure.
    void seleziona(const QStringList& nomi)
    {
        m_lista->clearSelection();
        for (int i = 0; i < m_lista->topLevelItemCount(); ++i) {
            if (nomi.contains(m_lista->topLevelItem(i)->text(CRubricaList::Nome)))
                m_lista->topLevelItem(i)->setSelected(true);
        }
    }

    // Clicks the middle of a column's title, as a user would to sort. The column is a logical
    // index, which sectionViewportPosition() turns into the place on the screen, so moved columns
    // are still hit.
    void clicTitolo(int colonna)
    {
        QHeaderView* h = m_lista->header();
        const QPoint p(h->sectionViewportPosition(colonna) + h->sectionSize(colonna) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
    }

    // Rows keep the positions of the phone book's contacts, in step with their texts.
    void verificaCoerenza() const
    {
        // A failed QCOMPARE here marks the test as failed but returns only from this helper; the
        // calling test runs on to its next line. The count comes first because the loop asks for a
        // contact for each row.
        QCOMPARE(m_lista->topLevelItemCount(), m_rubrica->count());
        for (int i = 0; i < m_lista->topLevelItemCount(); ++i)
            QCOMPARE(m_lista->topLevelItem(i)->text(CRubricaList::Numero),
                     QString::fromLatin1(m_lista->posizioneRiga(i)->numero));
    }

private Q_SLOTS:
    // Qt Test runs this before each test and each data row. Without it, recorded boxes, an editor
    // answer or captions would carry over, and checks such as "exactly one box" would count those
    // of the test before.
    void init()
    {
        m_prompter.clear();
        m_editor = {};
    }
    void cleanup()
    {
        // The list first: it still points to the phone book, which must not go away under it.
        m_lista.reset();
        m_rubrica.reset();
    }

    void columnsAndFill()
    {
        auto& l =
            lista({contatto("carlo", "3", "333", "zio"), contatto("Bruno", "2"), contatto("anna", "1")});
        QCOMPARE(l.columnCount(), 5);
        QStringList titoli;
        // Titles are gathered from left to right on the screen. The description stands second
        // there but is logical column 4, so reading the header by logical index would give another
        // order.
        for (int visuale = 0; visuale < 5; ++visuale)
            titoli << l.headerItem()->text(l.header()->logicalIndex(visuale));
        QCOMPARE(titoli, (sl({"Destinatario", "Descrizione", "Int", "Pref", "Numero"})));
        QCOMPARE(l.selectionMode(), QAbstractItemView::ExtendedSelection);
        // A fresh fill is in ascending name order, letter case aside.
        QCOMPARE(colonna(), (sl({"anna", "Bruno", "carlo"})));
        QCOMPARE(colonna(CRubricaList::Descrizione), (sl({"", "", "zio"})));
        // The state is the logical column plus one, negative when descending: 1 is the name
        // ascending, 4 the number ascending, -5 the description descending. Counting from one lets
        // the sign work for column 0 as well.
        QCOMPARE(l.statoOrdinamento(), 1);
        // No column hides its title, even when its cells are all empty.
        const QFontMetrics fm(l.header()->font());
        QVERIFY(l.columnWidth(CRubricaList::Descrizione) >=
                fm.horizontalAdvance(QStringLiteral("Descrizione")));
        verificaCoerenza();
        // Every cell fits its column, however its letters' widths differ.
        m_rubrica->AggiungiContatto(contatto("WWWWWWWWWW", "1", "1", "MMMMMMMMMMMM"));
        // More letters but narrower ones than the contact before it. A width chosen from the text
        // with the most characters would fit this row and cut the W's and M's in a proportional
        // font. Both contacts go straight into the phone book, so the widths must also follow a
        // change the list did not make itself.
        m_rubrica->AggiungiContatto(contatto("iiiiiiiiiiiiiiii", "1111111", "111", "llllllllllllllll"));
        const QFontMetrics celle(l.font());
        for (int i = 0; i < l.topLevelItemCount(); ++i) {
            for (int c = 0; c < l.columnCount(); ++c)
                QVERIFY(l.columnWidth(c) > celle.horizontalAdvance(l.topLevelItem(i)->text(c)));
        }
    }

    // The grid lines between the cells show on a dark theme too, whose "Mid" colour is the cells'
    // background itself, as on a light one.
    void gridLinesShowOnAnyTheme_data()
    {
        QTest::addColumn<QColor>("fondo");
        QTest::addColumn<QColor>("testo");
        QTest::addColumn<QColor>("medio");
        // Mid equals Base in both rows, so a line drawn in plain Mid would vanish into the cells.
        QTest::newRow("dark, mid as the background")
            << QColor(0x2d, 0x2d, 0x2d) << QColor(0xee, 0xee, 0xec) << QColor(0x2d, 0x2d, 0x2d);
        QTest::newRow("light, mid as the background")
            << QColor(Qt::white) << QColor(Qt::black) << QColor(Qt::white);
    }
    void gridLinesShowOnAnyTheme()
    {
        QFETCH(QColor, fondo);
        QFETCH(QColor, testo);
        QFETCH(QColor, medio);
        auto& l = lista({contatto("Anna", "1"), contatto("Bruno", "2")});
        QPalette p = l.palette();
        p.setColor(QPalette::Base, fondo);
        p.setColor(QPalette::Text, testo);
        p.setColor(QPalette::Mid, medio);
        l.setPalette(p);
        // A selected or current row is painted with a highlight or a focus frame, whose pixels
        // could be counted as a grid line.
        l.clearSelection();
        l.setCurrentItem(nullptr);
        const QImage img = l.viewport()->grab().toImage();
        // Along the first row's bottom edge, in its first cell.
        const QRect riga = l.visualItemRect(l.topLevelItem(0));
        // The rectangle is in logical pixels and the image in device pixels, hence the scaling: a
        // bottom edge at 19 is image row 19 at ratio 1 and row 38 at ratio 2.
        const int y = int(riga.bottom() * img.devicePixelRatio());
        int diversi = 0;
        // Four pixels are left out at either end, so the vertical line between the columns cannot
        // add to the count.
        for (int x = 4; x < int(l.columnWidth(CRubricaList::Nome) * img.devicePixelRatio()) - 4; ++x) {
            const QColor c = img.pixelColor(x, y);
            // Lightness runs from 0 to 255. On the dark background, 0x2d or 45, a pixel counts
            // above 70 or below 20; on white it counts below 230. The line's exact colour is left
            // free.
            if (std::abs(c.lightness() - fondo.lightness()) > 25)
                ++diversi;
        }
        QVERIFY2(diversi > 20, qPrintable(QString::number(diversi)));
    }

    // Each row gives the contacts, the logical columns clicked in turn, and the order and sort
    // state expected after the last click. A click on the column already sorted reverses it; a
    // click on another column starts ascending.
    void sortByHeaderClicks_data()
    {
        QTest::addColumn<QList<Cellulare>>("contatti");
        QTest::addColumn<QList<int>>("clic");
        QTest::addColumn<QStringList>("ordine");
        QTest::addColumn<int>("stato");
        const QList<Cellulare> nove_dieci{contatto("nove", "9"), contatto("dieci", "10"),
                                          contatto("cento", "100")};
        // Numbers compare as text, byte by byte: "10" is a prefix of "100" and so comes before it,
        // and both start with "1", which is below "9".
        QTest::newRow("number ascending: 10 before 9")
            << nove_dieci << QList<int>{3} << sl({"dieci", "cento", "nove"}) << 4;
        QTest::newRow("number twice: descending")
            << nove_dieci << QList<int>{3, 3} << sl({"nove", "cento", "dieci"}) << -4;
        QTest::newRow("number three times: ascending again")
            << nove_dieci << QList<int>{3, 3, 3} << sl({"dieci", "cento", "nove"}) << 4;
        // The fresh list is already in ascending name order, so the very first click on the name
        // turns it round: state 1 becomes -1.
        QTest::newRow("name first click: descending")
            << nove_dieci << QList<int>{0} << sl({"nove", "dieci", "cento"}) << -1;
        QTest::newRow("name ignores case")
            << QList<Cellulare>{contatto("bea"), contatto("Anna"), contatto("Carla")} << QList<int>{3, 0}
            << sl({"Anna", "bea", "Carla"}) << 1;
        // Upper case sorts before lower case in the number fields: byte order.
        QTest::newRow("prefix keeps case")
            << QList<Cellulare>{contatto("x", "1", "b"), contatto("y", "1", "B"), contatto("z", "1", "a")}
            << QList<int>{2} << sl({"y", "z", "x"}) << 3;
        QTest::newRow("operator prefix then number")
            << QList<Cellulare>{contatto("x", "2", "340"), contatto("y", "1", "340"),
                                contatto("z", "0", "347")}
            << QList<int>{2} << sl({"y", "x", "z"}) << 3;
        // The prefixes outrank the number. W has 39 and 320 and comes first; z and y share 39 and
        // 340, so their numbers 1 and 2 decide; x has 41 and comes last although its number is 1.
        QTest::newRow("international prefix, operator prefix, number")
            << QList<Cellulare>{contatto("x", "1", "340", "", "41"), contatto("y", "2", "340", "", "39"),
                                contatto("z", "1", "340", "", "39"), contatto("w", "0", "320", "", "39")}
            << QList<int>{1} << sl({"w", "z", "y", "x"}) << 2;
        // Equal descriptions: by name ignoring case, then prefixes and number.
        QTest::newRow("description ties")
            << QList<Cellulare>{contatto("Zeno", "1", "347", "Amico"), contatto("anna", "2", "347", "amico"),
                                contatto("ANNA", "1", "347", "AMICO"), contatto("Bea", "0", "347", "")}
            << QList<int>{4} << sl({"Bea", "ANNA", "anna", "Zeno"}) << 5;
        // The tie-breaks turn round with the main key, so this is the exact reverse of the row
        // above. If only the description were reversed, ANNA would still stand before anna.
        QTest::newRow("description ties, descending in reverse")
            << QList<Cellulare>{contatto("Zeno", "1", "347", "Amico"), contatto("anna", "2", "347", "amico"),
                                contatto("ANNA", "1", "347", "AMICO"), contatto("Bea", "0", "347", "")}
            << QList<int>{4, 4} << sl({"Zeno", "anna", "ANNA", "Bea"}) << -5;
    }

    void sortByHeaderClicks()
    {
        QFETCH(QList<Cellulare>, contatti);
        QFETCH(QList<int>, clic);
        QFETCH(QStringList, ordine);
        QFETCH(int, stato);
        // Starts empty and adds the contacts through the phone book, so the rows that are sorted
        // got there by the list following its changes.
        auto& l = lista({});
        for (const Cellulare& c : contatti)
            m_rubrica->AggiungiContatto(c);
        for (int c : clic)
            clicTitolo(c);
        QCOMPARE(colonna(), ordine);
        QCOMPARE(l.statoOrdinamento(), stato);
        verificaCoerenza();
    }

    void addedRowGoesByNameWhateverTheSort()
    {
        auto& l = lista({contatto("Anna", "3"), contatto("Carla", "1"), contatto("Bea", "2")});
        clicTitolo(CRubricaList::Numero);
        QCOMPARE(colonna(), (sl({"Carla", "Bea", "Anna"})));
        m_editor.risposta = contatto("Berta", "0");
        // The rows stand as Carla, Bea, Anna. Carla is already past Berta in the alphabet, so the
        // new row goes in at the top. The sort state is kept, although the row was placed by name.
        QVERIFY(l.gestisciComando(command::AggiungiContatto));
        // Before the first row whose name comes after it, in the rows as they stand.
        QCOMPARE(colonna(), (sl({"Berta", "Carla", "Bea", "Anna"})));
        QCOMPARE(l.statoOrdinamento(), 4);
        QCOMPARE(m_rubrica->begin()->nome, QByteArray("Berta"));
        // Adding opens the editor with an empty caption, while modifying passes one of its own.
        QCOMPARE(m_editor.didascalie, QStringList{QString()});
        verificaCoerenza();

        m_editor.risposta.reset();
        // The command counts as handled even when the user cancels: true says that the list took
        // it, not that anything changed.
        QVERIFY(l.gestisciComando(command::AggiungiContatto));
        QCOMPARE(m_rubrica->count(), 4);
        QVERIFY(m_prompter.boxes().isEmpty());
    }

    void selectionWalk()
    {
        auto& l = lista({contatto("a"), contatto("b"), contatto("c"), contatto("d")});
        Cellulare c;
        QVERIFY(!l.PrimoSelezionato(c));
        // Asking for the next one without a walk under way is allowed and answers false.
        QVERIFY(!l.ProssimoSelezionato(c));
        seleziona(sl({"b", "d"}));
        QByteArrayList visti;
        for (bool ok = l.PrimoSelezionato(c); ok; ok = l.ProssimoSelezionato(c))
            visti << c.nome;
        // The outer parentheses keep the comma between the braces from splitting the macro's
        // arguments.
        QCOMPARE(visti, (QByteArrayList{"b", "d"}));
        // Starting again gives the same walk.
        QVERIFY(l.PrimoSelezionato(c));
        QCOMPARE(c.nome, QByteArray("b"));
        QVERIFY(l.gestisciComando(command::SelezionaTutti));
        QCOMPARE(l.selectedItems().size(), 4);
        l.DeselezionaTutti();
        QVERIFY(l.selectedItems().isEmpty());
    }

    void selectByName()
    {
        auto& l = lista({contatto("Anna", "1"), contatto("anna", "2"), contatto("Bruno", "3")});
        // No match gives back a default contact and selects nothing.
        QCOMPARE(l.SelezionaPerNome("nessuno"), Cellulare{});
        QVERIFY(l.selectedItems().isEmpty());
        const Cellulare trovato = l.SelezionaPerNome("BRUNO");
        QCOMPARE(trovato.numero, QByteArray("3"));
        // Added to the selection, not replacing it.
        const Cellulare primo = l.SelezionaPerNome("ANNA");
        QCOMPARE(l.selectedItems().size(), 2);
        QCOMPARE(primo.nome, l.topLevelItem(0)->text(0).toLatin1());

        l.DeselezionaTutti();
        // Of two contacts named alike, the one whose number matches.
        QVERIFY(l.SelezionaUguale(contatto("ANNA", "2", "347", "altra descrizione")));
        QCOMPARE(l.selectedItems().size(), 1);
        QCOMPARE(l.selectedItems().first()->text(CRubricaList::Numero), QStringLiteral("2"));
        // The right name is not enough: first the number differs, then the operator prefix. A
        // failed search also leaves the earlier selection alone, as the count below shows.
        QVERIFY(!l.SelezionaUguale(contatto("Anna", "9")));
        QVERIFY(!l.SelezionaUguale(contatto("Anna", "1", "340")));
        QCOMPARE(l.selectedItems().size(), 1);
    }

    void messagesWithoutSelection_data()
    {
        QTest::addColumn<int>("comando");
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("didascalia");
        QTest::newRow("modify") << command::ModificaContatto << "Nessun elemento della rubrica  selezionato"
                                << "Attenzione";
        QTest::newRow("delete") << command::EliminaContatto << "Nessun elemento della rubrica  selezionato"
                                << "Attenzione";
        QTest::newRow("copy number") << comandoRubrica::CopiaNumero << "Nessun contatto selezionato"
                                     << "Errore";
        QTest::newRow("copy prefix and number")
            << comandoRubrica::CopiaPrefissoNumero << "Nessun contatto selezionato"
            << "Errore";
    }

    void messagesWithoutSelection()
    {
        QFETCH(int, comando);
        QFETCH(QString, testo);
        QFETCH(QString, didascalia);
        auto& l = lista({contatto("Anna")});
        QGuiApplication::clipboard()->setText(QStringLiteral("già negli appunti"));
        // True although nothing could be done: the list answers with its own message, so the
        // command does not travel on to another window.
        QVERIFY(l.gestisciComando(comando));
        QCOMPARE(m_prompter.boxes().size(), 1);
        QCOMPARE(m_prompter.boxes().first().text, testo);
        QCOMPARE(m_prompter.boxes().first().caption, didascalia);
        QCOMPARE(m_prompter.boxes().first().buttons, Prompter::Buttons::Ok);
        QCOMPARE(m_rubrica->count(), 1);
        QVERIFY(m_editor.didascalie.isEmpty());
        // The user's clipboard is not thrown away for a copy that copies nothing.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("già negli appunti"));
    }

    void addWithoutPhoneBook()
    {
        // A bare list that never had ImpostaRubrica() called, so there is no phone book to add to.
        // The editor factory is not set either: the error box has to come before an editor is
        // needed.
        CRubricaList l(m_prompter);
        QVERIFY(l.gestisciComando(command::AggiungiContatto));
        QCOMPARE(m_prompter.texts(), QStringList{QStringLiteral("Errore di inizializzazione...")});
        QCOMPARE(m_prompter.boxes().first().caption, QStringLiteral("Errore"));
        QCOMPARE(m_prompter.boxes().first().icon, Prompter::Icon::Stop);
        // Commands that are not the phone book's go on to the next window.
        QVERIFY(!l.gestisciComando(command::InviaOra));
        QVERIFY(!l.gestisciComando(command::Copia));
    }

    void copyToClipboard_data()
    {
        QTest::addColumn<int>("comando");
        QTest::addColumn<QByteArray>("prefisso");
        QTest::addColumn<QString>("testo");
        QTest::newRow("number") << comandoRubrica::CopiaNumero << QByteArray("347") << "1234567";
        // A 0 goes in front of the operator prefix: 0, 347 and 1234567 give 03471234567. With an
        // empty prefix the 0 stays and the result is 01234567.
        QTest::newRow("prefix and number")
            << comandoRubrica::CopiaPrefissoNumero << QByteArray("347") << "03471234567";
        QTest::newRow("empty prefix") << comandoRubrica::CopiaPrefissoNumero << QByteArray() << "01234567";
    }

    void copyToClipboard()
    {
        QFETCH(int, comando);
        QFETCH(QByteArray, prefisso);
        QFETCH(QString, testo);
        auto& l = lista({contatto("Bea", "7654321"), contatto("Anna", "1234567", prefisso.constData())});
        // Both rows are selected, but only Anna's number is expected: a copy takes the first
        // selected row, and Anna stands above Bea.
        seleziona(sl({"Anna", "Bea"}));
        QVERIFY(l.gestisciComando(comando));
        QCOMPARE(QGuiApplication::clipboard()->text(), testo);
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasText());
        QVERIFY(m_prompter.boxes().isEmpty());
    }

    void deleteSelected_data()
    {
        QTest::addColumn<QStringList>("selezionati");
        QTest::addColumn<Prompter::Answer>("risposta");
        QTest::addColumn<QStringList>("restano");
        const QStringList tutti = sl({"a", "b", "c", "d", "e"});
        // The cases vary how the deleted rows lie, because removing one shifts the positions of
        // those after it: a single row, rows with gaps, neighbours, and the whole list.
        QTest::newRow("one") << sl({"c"}) << Prompter::Answer::Yes << sl({"a", "b", "d", "e"});
        QTest::newRow("three apart") << sl({"a", "c", "e"}) << Prompter::Answer::Yes << sl({"b", "d"});
        QTest::newRow("three together") << sl({"b", "c", "d"}) << Prompter::Answer::Yes << sl({"a", "e"});
        QTest::newRow("all") << tutti << Prompter::Answer::Yes << QStringList{};
        QTest::newRow("answered no") << sl({"a", "b"}) << Prompter::Answer::No << tutti;
    }

    void deleteSelected()
    {
        QFETCH(QStringList, selezionati);
        QFETCH(Prompter::Answer, risposta);
        QFETCH(QStringList, restano);
        // Added from e to a, so that the phone book holds a to e just like the rows. One expected
        // list then serves for both comparisons below.
        auto& l = lista({contatto("e"), contatto("d"), contatto("c"), contatto("b"), contatto("a")});
        // Attached after lista() has filled the phone book; otherwise the five additions would be
        // counted as well.
        QSignalSpy cambi(m_rubrica.get(), &CRubrica::rubricaModificata);
        seleziona(selezionati);
        m_prompter.queueAnswer(risposta);
        QVERIFY(l.gestisciComando(command::EliminaContatto));
        QCOMPARE(m_prompter.boxes().size(), 1);
        const auto domanda = m_prompter.boxes().first();
        QCOMPARE(domanda.text,
                 QStringLiteral("Sei sicurio di voler eliminare %1 contatti?").arg(selezionati.size()));
        QCOMPARE(domanda.caption, QStringLiteral("Attenzione"));
        QCOMPARE(domanda.buttons, Prompter::Buttons::YesNo);
        QCOMPARE(domanda.icon, Prompter::Icon::None);
        QCOMPARE(colonna(), restano);
        QByteArrayList attesi;
        for (const QString& n : restano)
            attesi << n.toLatin1();
        QCOMPARE(nomiRubrica(), attesi);
        // However many go, the phone book changes once: its other views rebuild once.
        QCOMPARE(cambi.count(), risposta == Prompter::Answer::Yes && !selezionati.isEmpty() ? 1 : 0);
        verificaCoerenza();
    }

    void modifyRefills()
    {
        auto& l = lista({contatto("Bea"), contatto("Anna")});
        seleziona(sl({"Anna", "Bea"}));
        m_editor.risposta = contatto("Zoe", "999");
        // With two rows selected only the first, Anna, is edited, and the editor opens once. Zoe
        // takes Anna's place at the head of the phone book, while the rows are put in name order
        // again, so the two orders now differ.
        QVERIFY(l.gestisciComando(command::ModificaContatto));
        QCOMPARE(m_editor.didascalie, QStringList{QStringLiteral("Modifica contatto")});
        QCOMPARE(colonna(), (sl({"Bea", "Zoe"})));
        QCOMPARE(nomiRubrica(), (QByteArrayList{"Zoe", "Bea"}));
        verificaCoerenza();
        m_editor.risposta.reset();
        seleziona(sl({"Bea"}));
        QVERIFY(l.gestisciComando(command::ModificaContatto));
        QCOMPARE(colonna(), (sl({"Bea", "Zoe"})));
    }

    void emptyAfterConfirmation()
    {
        auto& l = lista({contatto("Anna"), contatto("Bea")});
        m_prompter.queueAnswer(Prompter::Answer::No);
        QVERIFY(l.gestisciComando(command::SvuotaRubrica));
        QCOMPARE(l.topLevelItemCount(), 2);
        QCOMPARE(m_rubrica->count(), 2);
        // No answer is queued this time, and the prompter's default lets the emptying go ahead. A
        // test that wants the contacts kept must queue a No.
        QVERIFY(l.gestisciComando(command::SvuotaRubrica));
        QCOMPARE(l.topLevelItemCount(), 0);
        QCOMPARE(m_rubrica->count(), 0);
        const auto domanda = m_prompter.boxes().last();
        QCOMPARE(domanda.text, QStringLiteral("Sei sicuro di voler eliminare tutti i contatti?"));
        QCOMPARE(domanda.caption, QStringLiteral("Attenzione"));
        QCOMPARE(domanda.icon, Prompter::Icon::Warning);
        QCOMPARE(domanda.buttons, Prompter::Buttons::YesNo);
    }

    void filesThroughTheDialogs()
    {
        QTemporaryDir dir;
        const QString libro = dir.filePath(QStringLiteral("libro.sm2"));
        auto& l = lista({contatto("Bea", "2"), contatto("Anna", "1")});

        m_prompter.queueFile(libro);
        QVERIFY(l.gestisciComando(command::SalvaRubrica));
        const auto salva = m_prompter.fileRequests().last();
        QCOMPARE(salva.kind, Prompter::FileRequest::Kind::Save);
        QCOMPARE(salva.defaultSuffix, QStringLiteral("sm2"));
        QCOMPARE(salva.filter,
                 QStringLiteral("File di rubrica ver 2 (*.sm2)|*.sm2|File di rubrica ver 1 (*.sms; "
                                "*.dat)|*.sms; *.dat||"));
        QVERIFY(!salva.confirmOverwrite);

        const QString testo = dir.filePath(QStringLiteral("libro.txt"));
        m_prompter.queueFile(testo);
        QVERIFY(l.gestisciComando(command::RubricaComeTesto));
        QCOMPARE(m_prompter.fileRequests().last().defaultSuffix, QStringLiteral("txt"));
        QCOMPARE(m_prompter.fileRequests().last().filter, QStringLiteral("File di testo (*.txt)|*.txt||"));
        QCOMPARE(testenv::readFile(testo), QByteArray("Anna\t39\t347\t1\nBea\t39\t347\t2\n"));

        // A cancelled dialog changes nothing.
        m_rubrica->AggiungiContatto(contatto("Carla", "3"));
        QCOMPARE(l.topLevelItemCount(), 3);
        // With no file queued the dialog counts as cancelled. Carla is in the phone book but not
        // in the saved file, so a load that went ahead by mistake would show as two rows instead
        // of three.
        QVERIFY(l.gestisciComando(command::CaricaRubrica));
        const auto apri = m_prompter.fileRequests().last();
        QCOMPARE(apri.kind, Prompter::FileRequest::Kind::Open);
        QCOMPARE(apri.defaultSuffix, QStringLiteral("sm2"));
        QCOMPARE(apri.filter,
                 QStringLiteral(
                     "File di rubrica ver 2 (*.sm2)|*.sm2|File di rubrica (*.sms; *.dat)|*.SMS; *.dat||"));
        QVERIFY(apri.mustExist);
        QCOMPARE(l.topLevelItemCount(), 3);

        m_prompter.queueFile(libro);
        QVERIFY(l.gestisciComando(command::CaricaRubrica));
        QCOMPARE(colonna(), (sl({"Anna", "Bea"})));
        verificaCoerenza();
        m_prompter.queueFile(libro);
        // Loading replaces the contacts, importing adds to them: the same file brings the two rows
        // to four, and duplicates are kept.
        QVERIFY(l.gestisciComando(command::ImportaRubrica));
        QCOMPARE(colonna(), (sl({"Anna", "Anna", "Bea", "Bea"})));
        verificaCoerenza();

        // A file that cannot be opened leaves rows and phone book as they were.
        m_prompter.queueFile(dir.filePath(QStringLiteral("manca.sm2")));
        QVERIFY(l.gestisciComando(command::CaricaRubrica));
        QCOMPARE(m_prompter.texts().last(), QStringLiteral("Impossibile caricare il file di rubrica"));
        QCOMPARE(l.topLevelItemCount(), 4);
        verificaCoerenza();
        // The one box is the failed load's. Saving, exporting, loading and importing all went
        // through without a message.
        QVERIFY(m_prompter.boxes().size() == 1);
    }

    void damagedLoadLeavesNoStaleRow()
    {
        QTemporaryDir dir;
        const QString libro = dir.filePath(QStringLiteral("rotto.sm2"));
        {
            CRubrica altra;
            altra.AggiungiContatto(contatto("Zeta", "5"));
            altra.AggiungiContatto(contatto("Yuri", "4"));
            RecordingPrompter p;
            QVERIFY(altra.SalvaRubrica(libro, QStringLiteral("sm2"), p));
        }
        QByteArray bytes = testenv::readFile(libro);
        // Zeta was added first and so stands last in the phone book. Cutting the end of the file
        // damages that last record and leaves Yuri's readable.
        bytes.chop(3);
        testenv::writeFile(libro, bytes);
        auto& l = lista({contatto("Anna"), contatto("Bea")});
        m_prompter.queueFile(libro);
        QVERIFY(l.gestisciComando(command::CaricaRubrica));
        // The read failed part-way: the old contacts are gone and the one read before the damage is
        // there, so the rows must be too.
        QCOMPARE(m_rubrica->count(), 1);
        QCOMPARE(colonna(), sl({"Yuri"}));
        verificaCoerenza();
    }

    void followsChangesMadeElsewhere()
    {
        auto& l = lista({contatto("Anna"), contatto("Bea")});
        // Shown, current and selected: the rows show their texts from the contacts, and emptying
        // the list after a contact went must read none of the one gone (the sanitizers watch).
        l.show();
        l.setCurrentItem(l.topLevelItem(1));
        l.selectAll();
        // Lets the list paint, so that its rows have really fetched their texts from the contacts
        // before one is removed.
        QCoreApplication::processEvents();
        // The head of the phone book is Bea, added last, and hers is also the current row. Events
        // are processed again afterwards so that a pending repaint runs while the contact is
        // already gone.
        m_rubrica->RimuoviContatto(m_rubrica->begin());
        QCoreApplication::processEvents();
        QCOMPARE(colonna(), sl({"Anna"}));
        m_rubrica->AggiungiContatto(contatto("Carla"));
        QCOMPARE(colonna(), (sl({"Anna", "Carla"})));
        m_rubrica->SvuotaRubrica();
        QCOMPARE(l.topLevelItemCount(), 0);
    }

    void contextMenuCommandsAreHandled()
    {
        auto& l = lista({contatto("Anna")});
        QStringList testi;
        for (const auto& voce : CRubricaList::MenuContestuale()) {
            testi << voce.testo;
            // Id 0 marks a separator, which has an empty text and no command.
            if (voce.id == 0)
                continue;
            // Every entry is a command of the list; emptying is answered No.
            if (voce.id == command::SvuotaRubrica)
                m_prompter.queueAnswer(Prompter::Answer::No);
            m_editor.risposta.reset();
            // The commands run in menu order, and that keeps Anna alive: nothing is selected yet
            // when the delete entry comes, so it only shows its message, and the entry that
            // selects all rows comes later.
            QVERIFY2(l.gestisciComando(voce.id), qPrintable(voce.testo));
        }
        QCOMPARE(testi,
                 sl({"Aggiungi contatto", "Modifica contatto", "Elimina contatto", "", "Copia numero",
                     "Copia prefisso e numero", "", "Seleziona tutti i contatti", "Svuota la rubrica"}));
        QCOMPARE(m_rubrica->count(), 1);
    }

    void takesPartInCommandRouting()
    {
        // The frame offers a command to every window inside the active page that takes commands.
        QWidget pagina;
        auto* l = new CRubricaList(m_prompter, &pagina);
        CRubrica rubrica;
        rubrica.AggiungiContatto(contatto("Anna"));
        l->ImpostaRubrica(&rubrica);
        l->Riempi();
        bool gestito = false;
        for (QObject* o : pagina.findChildren<QObject*>()) {
            // The call stands to the left of the ||, so each handler is offered the command even
            // after one has taken it. Objects that take no commands, such as the list's own
            // header, give a null cast and are passed over.
            if (auto* g = dynamic_cast<CommandHandler*>(o))
                gestito = g->gestisciComando(command::SelezionaTutti) || gestito;
        }
        QVERIFY(gestito);
        QCOMPARE(l->selectedItems().size(), 1);
    }
};

BREVO_GUI_TEST_MAIN(TestRubricaList)
#include "tst_rubricalist.moc"
