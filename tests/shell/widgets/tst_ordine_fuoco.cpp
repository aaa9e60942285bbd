#include "FinestraConBarra.h"
#include "desktopbar/widgets/CStripDlg.h"
#include "phonebook/widgets/CContattoDlg.h"
#include "queue/widgets/CEliminaVecchiDlg.h"
#include "records/Clock.h"
#include "shell/widgets/CConfigSheet.h"
#include "shell/widgets/CLoginDlg.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <memory>

// Tab walks every window in reading order: top to bottom, left to right, and reaches every
// control a user acts on. Positions are the controls' top-left corners in the window; two
// controls whose tops differ by less than a line of the window's font are on one row.
class TestOrdineFuoco : public QObject
{
    Q_OBJECT

    FinestraConBarra m_finestra;
    RecordingPrompter& m_prompter = m_finestra.prompter;
    FixedClock m_clock{1'700'000'000};

    std::unique_ptr<CMainDlg> apriMain() { return m_finestra.apri(); }

    // A control a user acts on, not a part of one (a spin box's line edit, a combo's list).
    static bool comando(const QWidget* w, const QWidget* area)
    {
        const bool tipo = qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
                          qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
                          qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w) ||
                          qobject_cast<const QPlainTextEdit*>(w);
        if (!tipo || !w->isVisibleTo(area->window()) || !w->isEnabled() || w->focusProxy())
            return false;
        for (const QWidget* p = w->parentWidget(); p && p != area; p = p->parentWidget()) {
            if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
                qobject_cast<const QAbstractItemView*>(p))
                return false;
        }
        return true;
    }

    static QString nome(const QWidget* w)
    {
        QString n = w->objectName();
        if (n.isEmpty())
            n = QString::fromLatin1(w->metaObject()->className());
        if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            n += QStringLiteral(" \"%1\"").arg(b->text());
        const QPoint p = w->mapTo(w->window(), QPoint(0, 0));
        return n + QStringLiteral("@%1,%2").arg(p.x()).arg(p.y());
    }

    // What Tab visits inside an area, from its first control, once round the window's chain.
    static QList<QWidget*> catena(QWidget* area)
    {
        QList<QWidget*> visti;
        QWidget* inizio = area->window();
        QWidget* w = inizio;
        do {
            w = w->nextInFocusChain();
            if ((w == area || area->isAncestorOf(w)) && w->isVisibleTo(inizio) && w->isEnabled() &&
                (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
                visti << w;
        } while (w != inizio);
        return visti;
    }

    // A control Tab leaves out on purpose, or reaches through another: the contact's pre-filled
    // country code (the mouse reaches it), the bar's logo (a picture that opens the website, the
    // bar's text keeping the keyboard), and an unchecked radio button of an exclusive group, which
    // Qt reaches through the one that holds the group's Tab stop and the arrow keys.
    static bool fuoriDalTab(const QWidget* w, const QList<QWidget*>& visti)
    {
        const QString n = w->objectName();
        if ((qobject_cast<const CContattoDlg*>(w->window()) && n == QLatin1String("prefissoInt")) ||
            (qobject_cast<const CStripDlg*>(w->window()) && n == QLatin1String("logo")))
            return true;
        const auto* radio = qobject_cast<const QRadioButton*>(w);
        if (radio && radio->group() && radio->group()->exclusive()) {
            const auto compagni = radio->group()->buttons();
            for (QAbstractButton* b : compagni) {
                if (visti.contains(b))
                    return true;
            }
        }
        return false;
    }

    // Side by side panes are read one after the other: a pane starts at the left edge of the
    // control named for it, and holds every control from there rightwards.
    static void verifica(QWidget* area, const QStringList& riquadri = {})
    {
        QWidget* finestra = area->window();
        const int riga = finestra->fontMetrics().height();
        QList<int> bordi;
        for (const QString& r : riquadri) {
            QWidget* w = area->findChild<QWidget*>(r);
            QVERIFY2(w, qPrintable(r));
            bordi << w->mapTo(finestra, QPoint(0, 0)).x();
        }
        const auto riquadro = [&](const QPoint& p) {
            return int(std::count_if(bordi.begin(), bordi.end(), [&](int x) { return p.x() >= x; }));
        };
        const QList<QWidget*> visti = catena(area);
        QStringList ordine;
        for (QWidget* w : visti)
            ordine << nome(w);
        for (qsizetype i = 1; i < visti.size(); ++i) {
            const QPoint a = visti[i - 1]->mapTo(finestra, QPoint(0, 0));
            const QPoint b = visti[i]->mapTo(finestra, QPoint(0, 0));
            const bool primaDi = riquadro(b) < riquadro(a) ||
                                 (riquadro(b) == riquadro(a) &&
                                  (b.y() < a.y() - riga || (qAbs(b.y() - a.y()) <= riga && b.x() < a.x())));
            QVERIFY2(!primaDi, qPrintable(QStringLiteral("%1 after %2 in: %3")
                                              .arg(nome(visti[i]), nome(visti[i - 1]),
                                                   ordine.join(QStringLiteral(", ")))));
        }
        const auto figli = area->findChildren<QWidget*>();
        for (QWidget* w : figli) {
            if (comando(w, area) && !fuoriDalTab(w, visti))
                QVERIFY2(visti.contains(w), qPrintable(QStringLiteral("Tab never reaches %1 in: %2")
                                                           .arg(nome(w), ordine.join(QStringLiteral(", ")))));
        }
    }

    static void mostra(QWidget& w)
    {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }

private Q_SLOTS:
    void mainPages_data()
    {
        QTest::addColumn<int>("pagina");
        QTest::addColumn<QStringList>("riquadri");
        QTest::newRow("composition") << 0 << QStringList{QStringLiteral("rubrica")};
        QTest::newRow("queue") << 1 << QStringList();
    }
    void mainPages()
    {
        QFETCH(int, pagina);
        QFETCH(QStringList, riquadri);
        const std::unique_ptr<CMainDlg> main = apriMain();
        mostra(*main);
        main->pagine()->setCurrentIndex(pagina);
        QCoreApplication::processEvents();
        verifica(main->pagine()->widget(pagina), riquadri);
    }

    void sheetPages_data()
    {
        QTest::addColumn<int>("pagina");
        for (int i = 0; i < 6; ++i)
            QTest::addRow("page %d", i) << i;
    }
    void sheetPages()
    {
        QFETCH(int, pagina);
        CConfigSheet s(m_prompter);
        mostra(s);
        QCOMPARE(s.schede()->count(), 6);
        s.schede()->setCurrentIndex(pagina);
        QCoreApplication::processEvents();
        verifica(s.schede()->widget(pagina));
    }

    void dialogs_data()
    {
        QTest::addColumn<QString>("finestra");
        for (const char* f : {"login", "contatto", "elimina", "barra"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void dialogs()
    {
        QFETCH(QString, finestra);
        std::unique_ptr<CMainDlg> main;
        std::unique_ptr<QWidget> proprio;
        QWidget* w = nullptr;
        if (finestra == QLatin1String("login")) {
            proprio = std::make_unique<CLoginDlg>();
        } else if (finestra == QLatin1String("contatto")) {
            proprio = std::make_unique<CContattoDlg>(m_prompter);
        } else if (finestra == QLatin1String("elimina")) {
            proprio = std::make_unique<CEliminaVecchiDlg>(m_prompter, m_clock);
        } else {
            main = apriMain();
            w = dynamic_cast<CStripDlg*>(main->strip());
        }
        if (proprio)
            w = proprio.get();
        QVERIFY(w);
        mostra(*w);
        verifica(w);
    }
};

BREVO_GUI_TEST_MAIN(TestOrdineFuoco)
#include "tst_ordine_fuoco.moc"
