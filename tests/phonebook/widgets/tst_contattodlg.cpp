/*
 * Drives the contact dialog with key presses, clicks and calls to its own methods, and checks what
 * it shows and what it writes back. Tests that go through edit(), directly or by way of the phone
 * book, hand a callback to quandoAperto first, because edit() returns only once the dialog has
 * closed. The callback works on the open dialog and then closes it, and the remaining checks
 * follow. The other tests call toControls() to fill the edits and use the dialog without edit().
 * Messages land in one shared recording prompter, emptied before each test.
 */
#include "FinestraRubrica.h"
#include "common/RecordingPrompter.h"
#include "phonebook/widgets/CContattoDlg.h"
#include "records/CRubrica.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The contact editor typed into as the user types: limits, the caret moving on, the check on OK.
class TestContattoDlg : public QObject
{
    Q_OBJECT

    RecordingPrompter m_prompter;

    static Cellulare contatto(const char* nome, const char* numero = "1234567")
    {
        Cellulare c;
        c.nome = nome;
        c.descrizione = "amica";
        c.prefissoInt = "39";
        c.prefissoOp = "347";
        c.numero = numero;
        return c;
    }

    // Finds the button by its object name. click() runs directly connected slots before it
    // returns, so a caller can look at the dialog on the very next line, as
    // overLongNameIsRefusedOnOk does.
    static void premiOk(CContattoDlg* d) { d->findChild<QPushButton*>(QStringLiteral("ok"))->click(); }

private Q_SLOTS:
    void init() { m_prompter.clear(); }

    void opensAsNewContact()
    {
        CContattoDlg d(m_prompter);
        QString caption, prefisso;
        QWidget* focus = nullptr;
        // The values are copied out here and compared after edit() has returned. reject() comes
        // last because it is what ends edit(), with false as the result.
        quandoAperto<CContattoDlg>([&](CContattoDlg* aperto) {
            caption = aperto->windowTitle();
            prefisso = aperto->prefissoInt()->text();
            focus = aperto->focusWidget();
            aperto->reject();
        });
        // An empty caption stands for a new contact and gives the title checked below. Cancelling
        // must leave the caller's contact untouched, so it still equals a default one.
        Cellulare c;
        QVERIFY(!d.edit(c, QString()));
        QCOMPARE(caption, QStringLiteral("Inserisci nuovo contatto"));
        QCOMPARE(prefisso, QStringLiteral("39"));
        QCOMPARE(focus, d.nome());
        QCOMPARE(c, Cellulare{});
    }

    // The fields as wide as what they hold: the description like the name, the prefixes narrower
    // than the number, the number narrower than the name; every field shows its longest value.
    void fieldWidths()
    {
        CContattoDlg d(m_prompter);
        QList<int> larghezze;
        bool entra = true;
        quandoAperto<CContattoDlg>([&](CContattoDlg* aperto) {
            // The order of this list fixes the indexes used below: 0 name, 1 description, 2
            // international prefix, 3 operator prefix, 4 number.
            for (QLineEdit* e : {aperto->nome(), aperto->descrizione(), aperto->prefissoInt(),
                                 aperto->prefissoOp(), aperto->numero()})
                larghezze << e->width();
            // Seven zeros are a number at its limit; four are one more than the operator prefix
            // accepts. The 6 pixels taken off keep the text clear of the edit's frame.
            const QFontMetrics fm = aperto->numero()->fontMetrics();
            entra = fm.horizontalAdvance(QStringLiteral("0000000")) < aperto->numero()->width() - 6 &&
                    fm.horizontalAdvance(QStringLiteral("0000")) < aperto->prefissoOp()->width() - 6;
            aperto->reject();
        });
        Cellulare c;
        d.edit(c, QString());
        // Checked before any indexing: the list stays empty if the callback did not run, and entra
        // would still hold its initial true.
        QCOMPARE(larghezze.size(), 5);
        QCOMPARE(larghezze[1], larghezze[0]);
        QCOMPARE(larghezze[2], larghezze[3]);
        QVERIFY2(
            larghezze[3] < larghezze[4] && larghezze[4] < larghezze[0],
            qPrintable(QStringLiteral("%1 %2 %3").arg(larghezze[3]).arg(larghezze[4]).arg(larghezze[0])));
        QVERIFY(entra);
    }

    void addsThroughThePhoneBook()
    {
        CRubrica rubrica;
        CContattoDlg d(m_prompter);
        // The international prefix is not typed, so the "39" found in the stored contact can only
        // come from the dialog's own pre-filled value.
        quandoAperto<CContattoDlg>([](CContattoDlg* aperto) {
            QTest::keyClicks(aperto->nome(), QStringLiteral("Anna"));
            QTest::keyClicks(aperto->prefissoOp(), QStringLiteral("347"));
            QTest::keyClicks(aperto->numero(), QStringLiteral("1234567"));
            premiOk(aperto);
        });
        const auto pos = rubrica.AggiungiContatto(d);
        QVERIFY(pos);
        QCOMPARE((*pos)->nome, QByteArray("Anna"));
        QCOMPARE((*pos)->prefissoInt, QByteArray("39"));
        QCOMPARE((*pos)->prefissoOp, QByteArray("347"));
        QCOMPARE((*pos)->numero, QByteArray("1234567"));
        QVERIFY(m_prompter.boxes().isEmpty());
    }

    void modifyCancelledOrConfirmed()
    {
        CRubrica rubrica;
        const auto pos = rubrica.AggiungiContatto(contatto("Anna"));
        {
            CContattoDlg d(m_prompter);
            QString caption;
            // The name is changed before Escape is pressed, so the test proves that an edited text
            // is dropped on cancel, not merely that nothing was typed.
            quandoAperto<CContattoDlg>([&](CContattoDlg* aperto) {
                caption = aperto->windowTitle();
                aperto->nome()->setText(QStringLiteral("Cambiato"));
                QTest::keyClick(aperto, Qt::Key_Escape);
            });
            QVERIFY(!rubrica.ModificaContatto(pos, d));
            QCOMPARE(caption, QStringLiteral("Modifica contatto"));
            QCOMPARE(pos->nome, QByteArray("Anna"));
        }
        CContattoDlg d(m_prompter);
        quandoAperto<CContattoDlg>([](CContattoDlg* aperto) {
            QCOMPARE(aperto->numero()->text(), QStringLiteral("1234567"));
            aperto->descrizione()->setText(QStringLiteral("collega è"));
            premiOk(aperto);
        });
        QVERIFY(rubrica.ModificaContatto(pos, d));
        // The accented letter typed as Unicode is stored as the single Latin-1 byte E8, not as the
        // two bytes UTF-8 would need.
        QCOMPARE(pos->descrizione, QByteArray("collega \xE8"));
        QCOMPARE(pos->numero, QByteArray("1234567"));
    }

    void autoAdvance_data()
    {
        // campo and atteso are object names: the first finds the edit to type into, the second is
        // compared with the name of the widget that ends up with the focus.
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("digitato");
        QTest::addColumn<QString>("atteso");
        // The international prefix starts as "39": its third character completes it.
        QTest::newRow("international, third character") << "prefissoInt"
                                                        << "3"
                                                        << "prefissoOp";
        QTest::newRow("international, two characters") << "prefissoInt"
                                                       << ""
                                                       << "prefissoInt";
        QTest::newRow("operator, three characters") << "prefissoOp"
                                                    << "347"
                                                    << "numero";
        QTest::newRow("operator, two characters") << "prefissoOp"
                                                  << "34"
                                                  << "prefissoOp";
    }

    void autoAdvance()
    {
        QFETCH(QString, campo);
        QFETCH(QString, digitato);
        QFETCH(QString, atteso);
        CContattoDlg d(m_prompter);
        // The operator prefix is emptied so that its rows count characters from zero: "347" fills
        // it, "34" does not. The number is left full, which gives the move into it a text to
        // select.
        Cellulare c = contatto("Anna", "7654321");
        c.prefissoOp.clear();
        d.contatto = c;
        d.toControls();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto* edit = d.findChild<QLineEdit*>(campo);
        edit->setFocus();
        QTest::keyClicks(edit, digitato);
        QCOMPARE(d.focusWidget()->objectName(), atteso);
        if (atteso != campo) {
            auto* prossimo = d.findChild<QLineEdit*>(atteso);
            // The next field's text is selected, so typing replaces it.
            QCOMPARE(prossimo->selectedText(), prossimo->text());
        }
        // Filling the edits from the fields never moves the caret.
        d.nome()->setFocus();
        // Three characters are the length that moves the caret on when typed, so "333" would
        // expose an advance triggered by any text change instead of by typing.
        d.contatto.prefissoOp = "333";
        d.toControls();
        QCOMPARE(d.focusWidget(), d.nome());
    }

    void typingStopsAtTheLimits_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<int>("limite");
        QTest::newRow("name") << "nome" << 30;
        QTest::newRow("description") << "descrizione" << 100;
        QTest::newRow("number") << "numero" << 7;
        QTest::newRow("operator prefix") << "prefissoOp" << 3;
    }

    void typingStopsAtTheLimits()
    {
        QFETCH(QString, campo);
        QFETCH(int, limite);
        CContattoDlg d(m_prompter);
        d.contatto = Cellulare{};
        d.toControls();
        auto* edit = d.findChild<QLineEdit*>(campo);
        // One character more than the limit is sent, for instance 31 for the name, and exactly 30
        // must remain. The keys go to this edit itself, wherever the focus may be.
        QTest::keyClicks(edit, QString(limite + 1, QLatin1Char('1')));
        QCOMPARE(edit->text().size(), limite);
    }

    void overLongNameIsRefusedOnOk()
    {
        CContattoDlg d(m_prompter);
        const QByteArray lungo(35, 'x');
        Cellulare c = contatto(lungo.constData());
        // A text brought in by a file is shown whole, not cut silently.
        bool rimastoAperto = false;
        QWidget* focus = nullptr;
        QString mostrato;
        // OK is pressed twice in one opening. The first press meets 35 characters against a limit
        // of 30, so the dialog must stay open with the focus on the name; the second, after the
        // name is shortened, closes it and lets edit() return true.
        quandoAperto<CContattoDlg>([&](CContattoDlg* aperto) {
            mostrato = aperto->nome()->text();
            premiOk(aperto);
            rimastoAperto = aperto->isVisible();
            focus = aperto->focusWidget();
            aperto->nome()->setText(QStringLiteral("Anna"));
            premiOk(aperto);
        });
        QVERIFY(d.edit(c, QStringLiteral("Modifica contatto")));
        QCOMPARE(mostrato.size(), 35);
        QVERIFY(rimastoAperto);
        QCOMPARE(focus, d.nome());
        // One message for two presses: the corrected name passes without another.
        QCOMPARE(m_prompter.texts(), QStringList{QStringLiteral("Non digitare più di 30 caratteri.")});
        QCOMPARE(c.nome, QByteArray("Anna"));
    }

    void tabSkipsTheInternationalPrefix()
    {
        CContattoDlg d(m_prompter);
        d.toControls();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.activateWindow();
        d.nome()->setFocus();
        // Round the whole Tab chain once: the pre-filled "39" is never on it.
        QStringList giro;
        // The name is noted before Tab is sent, so six rounds record six widgets, and the sixth
        // Tab has to lead back to the name, which is checked after the list.
        for (int i = 0; i < 6; ++i) {
            giro << d.focusWidget()->objectName();
            QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(giro, (QStringList{QStringLiteral("nome"), QStringLiteral("descrizione"),
                                    QStringLiteral("prefissoOp"), QStringLiteral("numero"),
                                    QStringLiteral("ok"), QStringLiteral("annulla")}));
        QCOMPARE(d.focusWidget(), d.nome());
        // The mouse still reaches it.
        QTest::mouseClick(d.prefissoInt(), Qt::LeftButton);
        QCOMPARE(d.focusWidget(), d.prefissoInt());
    }
};

BREVO_GUI_TEST_MAIN(TestContattoDlg)
#include "tst_contattodlg.moc"
