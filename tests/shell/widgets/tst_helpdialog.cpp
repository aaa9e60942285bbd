#include "common/GuiTestMain.h"
#include "shell/Language.h"
#include "shell/widgets/HelpDialog.h"

#include <QSet>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

namespace {

const QUrl kItaliana(QStringLiteral("qrc:/guida/index.html"));
const QUrl kInglese(QStringLiteral("qrc:/guida/en/index.html"));

// What the browser knows of a page: the anchors it can scroll to, the in-page links, the outline.
struct Pagina
{
    QSet<QString> ancore;
    QStringList collegamenti;
    QList<int> titoli;
};

Pagina leggi(const QUrl& indirizzo)
{
    QTextBrowser b;
    b.setSource(indirizzo);
    Pagina p;
    for (QTextBlock blocco = b.document()->begin(); blocco.isValid(); blocco = blocco.next()) {
        if (blocco.blockFormat().headingLevel() > 0)
            p.titoli << blocco.blockFormat().headingLevel();
        for (auto it = blocco.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isAnchor())
                continue;
            for (const QString& nome : f.anchorNames())
                p.ancore.insert(nome);
            if (f.anchorHref().startsWith(QLatin1Char('#')))
                p.collegamenti << f.anchorHref().mid(1);
        }
    }
    return p;
}

} // namespace

// The help window in the language the program chose for the session.
class TestGuida : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void linguaDellaSessione_data()
    {
        QTest::addColumn<QString>("sessione");
        QTest::addColumn<bool>("inglese");
        QTest::newRow("Italian") << "it_IT" << false;
        QTest::newRow("Swiss Italian") << "it_CH" << false;
        QTest::newRow("British English") << "en_GB" << true;
        QTest::newRow("American English") << "en_US" << true;
        QTest::newRow("a language we do not speak") << "de_DE" << false;
        QTest::newRow("no language chosen") << "C" << false;
    }
    void linguaDellaSessione()
    {
        QFETCH(QString, sessione);
        QFETCH(bool, inglese);
        // As language::installa leaves it for a session in that language.
        QLocale::setDefault(language::scegli(QLocale(sessione), language::tradotte()));
        HelpDialog g;
        QCOMPARE(g.browser()->source(), inglese ? kInglese : kItaliana);
        const QString titolo =
            inglese ? QStringLiteral("Brevomatrix Help") : QStringLiteral("Guida di Brevomatrix");
        QCOMPARE(g.browser()->documentTitle(), titolo);
        QCOMPARE(g.windowTitle(), titolo);
        // The first heading after the program's name, as the window shows it.
        const QString indice = inglese ? QStringLiteral("\nContents\n") : QStringLiteral("\nIndice\n");
        QVERIFY2(g.browser()->toPlainText().contains(indice),
                 qPrintable(g.browser()->toPlainText().left(300)));
    }

    // A language the windows may speak before its help is written gets the Italian help, not an
    // empty window.
    void linguaSenzaGuida_data()
    {
        QTest::addColumn<QLocale>("lingua");
        QTest::addColumn<QUrl>("pagina");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::Ireland) << kInglese;
        QTest::newRow("Italian") << QLocale(QLocale::Italian) << kItaliana;
        QTest::newRow("German") << QLocale(QLocale::German) << kItaliana;
        QTest::newRow("French") << QLocale(QLocale::French) << kItaliana;
        QTest::newRow("C") << QLocale::c() << kItaliana;
    }
    void linguaSenzaGuida()
    {
        QFETCH(QLocale, lingua);
        QFETCH(QUrl, pagina);
        QCOMPARE(HelpDialog::indirizzo(lingua), pagina);
    }

    // Both pages hold every anchor the program and the pages open, in the same outline, and no
    // in-page link points at nothing.
    void stesseAncore()
    {
        const Pagina it = leggi(kItaliana);
        const Pagina en = leggi(kInglese);
        QVERIFY(it.ancore.size() >= 10);
        for (const QString& a : it.ancore)
            QVERIFY2(en.ancore.contains(a), qPrintable(QStringLiteral("the English help lacks #") + a));
        QCOMPARE(en.titoli, it.titoli);
        for (const Pagina* p : {&it, &en}) {
            QVERIFY(!p->collegamenti.isEmpty());
            for (const QString& c : p->collegamenti)
                QVERIFY2(p->ancore.contains(c), qPrintable(QStringLiteral("a link to a missing #") + c));
        }
        QCOMPARE(en.collegamenti, it.collegamenti);
    }
};

BREVO_GUI_TEST_MAIN(TestGuida)
#include "tst_helpdialog.moc"
