#include "FinestraConBarra.h"
#include "desktopbar/widgets/CStripDlg.h"
#include "queue/widgets/CCodaTree.h"
#include "shell/Language.h"
#include "shell/widgets/CMainDlg.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>

// The texts of the main window, its pages and the desktop bar in both languages, with the
// translators Lingua installs for an English session: taken away for the Italian rows, put back
// for the English ones, and every window built afresh, as its texts are read when it is made.
class TestTestiFinestre : public QObject
{
    Q_OBJECT

    FinestraConBarra m_finestra;
    std::unique_ptr<CMainDlg> m_main;
    QList<QTranslator*> m_traduttori;

    void lingua(const QString& quale)
    {
        for (QTranslator* t : m_traduttori)
            QCoreApplication::removeTranslator(t);
        if (quale == QLatin1String("en")) {
            for (QTranslator* t : m_traduttori)
                QCoreApplication::installTranslator(t);
        }
    }
    CMainDlg& apri()
    {
        m_main.reset();
        m_main = m_finestra.apri();
        return *m_main;
    }
    QStringList mnemoniciDoppi(const QList<QAction*>& azioni)
    {
        QStringList visti, doppi;
        for (const QAction* a : azioni) {
            const QString t = a->text().section(u'\t', 0, 0);
            const qsizetype i = t.indexOf(u'&');
            if (i < 0 || i + 1 >= t.size())
                continue;
            const QString lettera = t.mid(i + 1, 1).toLower();
            if (visti.contains(lettera))
                doppi << t;
            visti << lettera;
        }
        return doppi;
    }

private Q_SLOTS:
    void initTestCase();
    void cleanup()
    {
        m_main.reset();
        lingua(QStringLiteral("it"));
    }
    void texts_data();
    void texts();
    void englishMnemonicsDoNotClash();
};

void TestTestiFinestre::initTestCase()
{
    m_traduttori = qApp->findChildren<QTranslator*>();
    QVERIFY2(!m_traduttori.isEmpty(), "Lingua installed no translator for an English session");
}

void TestTestiFinestre::texts_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QString>("dove");
    QTest::addColumn<QString>("atteso");
    const struct
    {
        const char* dove;
        const char* it;
        const char* en;
    } righe[] = {
        {"menu 0", "&Principale", "&Main"},
        {"menu 1", "&Modifica", "&Edit"},
        {"menu 2", "&Rubrica", "&Phone book"},
        {"menu 3", "C&oda messaggi", "&Queue"},
        {"menu 4", "&Configura", "&Configure"},
        {"voce 0 0", "&Invia ora!\tF3", "&Send now!\tF3"},
        {"voce 2 0", "&Aggiungi contatto\tF2", "&Add contact\tF2"},
        {"voce 4 0", "Login e &Password...", "Login and &Password..."},
        {"pagina 0", "Composizione messaggi", "Compose messages"},
        {"pagina 1", "Messaggi in attesa", "Pending messages"},
        {"radice 0", "Messaggi da spedire", "Messages to send"},
        {"radice 1", "Messaggi spediti", "Sent messages"},
        {"barra", "Accoda!", "Queue!"},
        {"menu barra 0", "Sempre in primo piano", "Always on top"},
    };
    for (const auto& r : righe) {
        QTest::addRow("it %s", r.dove) << "it" << r.dove << QString::fromUtf8(r.it);
        QTest::addRow("en %s", r.dove) << "en" << r.dove << QString::fromUtf8(r.en);
    }
}

void TestTestiFinestre::texts()
{
    QFETCH(QString, lingua);
    QFETCH(QString, dove);
    QFETCH(QString, atteso);
    this->lingua(lingua);
    CMainDlg& main = apri();
    const QStringList p = dove.split(u' ');
    QString visto;
    if (p[0] == QLatin1String("menu") && p[1] == QLatin1String("barra")) {
        auto* barra = dynamic_cast<CStripDlg*>(main.strip());
        QVERIFY(barra);
        std::unique_ptr<QMenu> menu(barra->creaMenuContestuale());
        visto = menu->actions().value(p[2].toInt())->text();
    } else if (p[0] == QLatin1String("menu")) {
        visto = main.menuPrincipale(p[1].toInt())->title();
    } else if (p[0] == QLatin1String("voce")) {
        visto = main.menuPrincipale(p[1].toInt())->actions().value(p[2].toInt())->text();
    } else if (p[0] == QLatin1String("pagina")) {
        visto = main.pagine()->tabText(p[1].toInt());
    } else if (p[0] == QLatin1String("radice")) {
        auto* coda = qobject_cast<CCodaPage*>(main.pagine()->widget(1));
        const QAbstractItemModel* m = coda->albero()->model();
        visto = m->data(m->index(p[1].toInt(), 0)).toString();
    } else if (p[0] == QLatin1String("barra")) {
        auto* barra = dynamic_cast<CStripDlg*>(main.strip());
        QVERIFY(barra);
        visto = barra->findChild<QPushButton*>(QStringLiteral("accoda"))->text();
    }
    QCOMPARE(visto, atteso);
}

// Alt+letter moves between two items of one popup that share a letter instead of choosing one.
// English only: the Italian captions are the program's own as they always were ("Elimina
// &selezione" and "&Svuota testo" share their letter).
void TestTestiFinestre::englishMnemonicsDoNotClash()
{
    lingua(QStringLiteral("en"));
    CMainDlg& main = apri();
    QList<QAction*> titoli;
    for (int i = 0; main.menuPrincipale(i); ++i) {
        titoli << main.menuPrincipale(i)->menuAction();
        QCOMPARE(mnemoniciDoppi(main.menuPrincipale(i)->actions()).join(u'|'), QString());
    }
    QCOMPARE(mnemoniciDoppi(titoli), QStringList());
    for (int m : {CCodaPage::MenuInAttesa, CCodaPage::MenuSpediti, CCodaPage::MenuRadiceInAttesa,
                  CCodaPage::MenuRadiceSpediti}) {
        QList<QAction*> voci;
        QMenu menu;
        for (const CCodaPage::VoceMenu& v : CCodaPage::vociMenu(CCodaPage::Menu(m))) {
            if (v.id)
                voci << menu.addAction(CCodaPage::tr(v.testo));
        }
        QCOMPARE(mnemoniciDoppi(voci), QStringList());
    }
}

int main(int argc, char** argv)
{
    // An English session, as a desktop sets it; Lingua reads it when the translators go in,
    // before the test's own set-up pins the C locale (Qt reads the session's once).
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qputenv("LANGUAGE", "en");
    qputenv("LANG", "en_US.UTF-8");
    QApplication app(argc, argv);
    language::installa(app, language::TestiQt::No);
    testenv::setUp();
    TestTestiFinestre tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_testi_finestre.moc"
