/*
 * Checks how WidgetPrompter turns filter strings, buttons and captions into Qt dialogs, and that
 * Qt's own texts can be had in Italian. The dialog tests call ask(), which does not return while
 * its message box is open, so each first queues a zero-delay timer. That timer runs inside the
 * box's event loop, finds the box as the active modal widget, reads it and closes it. What the
 * timer saw goes into a local variable that is compared after ask() has returned.
 */
#include "app/QtTranslations.h"

#include "app/WidgetPrompter.h"
#include <QDateEdit>
#include <QLocale>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLocale>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The button order of a GTK theme: "No" before "Sì", the way the dark theme of the desktop tests
// shows them.
class StileGnome : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override
    {
        // Only the button layout is answered here; the other hints go to the proxied style. With
        // this layout the leftmost button is not the accepting one, so a default chosen by
        // position would answer "No".
        if (hint == SH_DialogButtonLayout)
            return QDialogButtonBox::GnomeLayout;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

} // namespace

class TestWidgetPrompter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void filters_data();
    void filters();
    void returnAnswersTheFirstButton_data();
    void returnAnswersTheFirstButton();
    // Qt Test runs the slots in the order of declaration, so the button test above has compared
    // its "&Sì" before this one loads Qt's Italian texts.
    void qtTextsInItalian();
    void captions_data();
    void captions();
};

void TestWidgetPrompter::filters_data()
{
    QTest::addColumn<QString>("filtro");
    QTest::addColumn<QStringList>("attesi");
    QTest::newRow("patterns already in the text") << QStringLiteral("File di testo (*.txt)|*.txt||")
                                                  << QStringList{QStringLiteral("File di testo (*.txt)")};
    // The patterns in the text count as the same despite "*.SMS" against "*.sms", so none are
    // added. The text keeps its own letter case, and its semicolon becomes the space that Qt
    // expects between patterns.
    QTest::newRow("two patterns, semicolons, other letter case")
        << QStringLiteral("File di rubrica ver 2 (*.sm2)|*.sm2|File di rubrica (*.sms; *.dat)|*.SMS; *.dat||")
        << QStringList{QStringLiteral("File di rubrica ver 2 (*.sm2)"),
                       QStringLiteral("File di rubrica (*.sms *.dat)")};
    QTest::newRow("plain text") << QStringLiteral("Testo|*.txt|Tutti|*.*||")
                                << QStringList{QStringLiteral("Testo (*.txt)"),
                                               QStringLiteral("Tutti (*.*)")};
    // Qt would read "vecchio" as the patterns: ours are added.
    QTest::newRow("other parentheses") << QStringLiteral("Rubrica (vecchio)|*.dat||")
                                       << QStringList{QStringLiteral("Rubrica (vecchio) (*.dat)")};
    // Parentheses that hold patterns are not enough: "*.txt" is not "*.log", so the real pattern
    // is added in a second pair.
    QTest::newRow("other patterns in the text")
        << QStringLiteral("Testo (*.txt)|*.log||") << QStringList{QStringLiteral("Testo (*.txt) (*.log)")};
}

void TestWidgetPrompter::filters()
{
    QFETCH(QString, filtro);
    QTEST(WidgetPrompter::filtri(filtro), "attesi");
}

void TestWidgetPrompter::returnAnswersTheFirstButton_data()
{
    QTest::addColumn<Prompter::Buttons>("bottoni");
    QTest::addColumn<Prompter::Answer>("risposta");
    QTest::newRow("Sì/No") << Prompter::Buttons::YesNo << Prompter::Answer::Yes;
    QTest::newRow("Sì/No/Annulla") << Prompter::Buttons::YesNoCancel << Prompter::Answer::Yes;
    QTest::newRow("OK/Annulla") << Prompter::Buttons::OkCancel << Prompter::Answer::Ok;
}

void TestWidgetPrompter::returnAnswersTheFirstButton()
{
    QFETCH(Prompter::Buttons, bottoni);
    auto* stile = new StileGnome;
    // The application takes ownership of the style, so it is not deleted here.
    QApplication::setStyle(stile);
    WidgetPrompter prompter;
    QString predefinito;
    QTimer::singleShot(0, [&predefinito] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        predefinito = box->defaultButton() ? box->defaultButton()->text() : QString();
        // No widget may have the focus, depending on the platform; the box itself then gets the
        // key, and a dialog passes Return on to its default button.
        QWidget* fuoco = QApplication::focusWidget() ? QApplication::focusWidget() : box;
        QTest::keyClick(fuoco, Qt::Key_Return);
    });
    const Prompter::Answer r = prompter.ask(QStringLiteral("Sei sicuro?"), QStringLiteral("Attenzione"),
                                            Prompter::Icon::Question, bottoni);
    // Put back before the checks, because a failing check leaves the function at once and the
    // later tests would run with the GNOME order. Setting the new style also deletes the old one.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QTEST(r, "risposta");
    QVERIFY(predefinito == QStringLiteral("&Sì") || predefinito == QStringLiteral("OK"));
}

void TestWidgetPrompter::captions_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");
    // A null caption means that the caller named none, and the box then carries the program's
    // name.
    QTest::newRow("none named") << QString() << QStringLiteral("Brevomatrix");
    QTest::newRow("an untitled window's") << QStringLiteral("") << QString();
    QTest::newRow("its own") << QStringLiteral("Attenzione") << QStringLiteral("Attenzione");
}

void TestWidgetPrompter::captions()
{
    QFETCH(QString, caption);
    WidgetPrompter prompter;
    // A start value that no row expects: if the timer never reaches the box, the comparison fails
    // instead of passing by chance.
    QString title = QStringLiteral("unseen");
    QTimer::singleShot(0, [&title] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        box->accept();
    });
    prompter.ask(QStringLiteral("Testo"), caption, Prompter::Icon::Stop, Prompter::Buttons::Ok);
    QTEST(title, "title");
}

void TestWidgetPrompter::qtTextsInItalian()
{
    // Proves that no translation is loaded yet, so that the Italian texts further down can only
    // come from the call that follows.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    QVERIFY2(caricaTraduzioniQt(*QCoreApplication::instance()),
             "Qt's Italian translations are missing (scripts/deps.sh installs qt6-translations-l10n)");
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Cerca in:"));
    QCOMPARE(QCoreApplication::translate("QWidgetTextControl", "Select All"),
             QStringLiteral("Seleziona tutto"));
    // The date pickers show their months in the same language.
    QCOMPARE(QLocale().monthName(12), QStringLiteral("dicembre"));
    // A December date, as the long format spells out the month. The format comes from the default
    // locale but the picker names the month with its own, so this fails if the two differ.
    QDateEdit picker(QDate(2026, 12, 19));
    picker.setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    QVERIFY2(picker.text().contains(QStringLiteral("dicembre")), qPrintable(picker.text()));
}

QTEST_MAIN(TestWidgetPrompter)
#include "tst_widgetprompter.moc"
