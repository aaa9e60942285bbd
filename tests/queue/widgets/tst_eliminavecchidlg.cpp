#include "common/GuiTestMain.h"
#include "common/RecordingPrompter.h"
#include "queue/widgets/CEliminaVecchiDlg.h"
#include "records/Clock.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <limits>

// The delete-old dialog run modally as the queue page runs it: what it opens with, which field the
// radio buttons leave enabled, the checks on "OK" and the limit it hands back.
class TestEliminaVecchiDlg : public QObject
{
    Q_OBJECT

    // 2026-07-15 14:00:00 in Rome (summer time; the zone is pinned by the test set-up).
    static constexpr qint32 kAperto = 1784116800;

    RecordingPrompter m_prompter;
    FixedClock m_clock{kAperto};

    struct Esito
    {
        int risultato = -1;
        bool restaAperto = false; // still up after "OK" was pressed
    };

    // Runs the dialog; `passo` works on it once it is up and presses "OK"; a dialog still open after
    // that is noted and cancelled so the test goes on.
    static Esito esegui(CEliminaVecchiDlg& d, std::function<void(CEliminaVecchiDlg*)> passo)
    {
        Esito e;
        attendi(&d, [&e, passo](CEliminaVecchiDlg* aperto) {
            passo(aperto);
            QTest::mouseClick(aperto->ok(), Qt::LeftButton);
            e.restaAperto = aperto->isVisible();
            if (e.restaAperto)
                aperto->reject();
        });
        e.risultato = d.exec();
        return e;
    }

    static void attendi(CEliminaVecchiDlg* d, std::function<void(CEliminaVecchiDlg*)> passo,
                        int tentativi = 200)
    {
        QTimer::singleShot(10, d, [d, passo, tentativi] {
            if (QApplication::activeModalWidget() == d && d->isVisible())
                passo(d);
            else if (tentativi > 0)
                attendi(d, passo, tentativi - 1);
        });
    }

private Q_SLOTS:
    void init()
    {
        m_prompter.clear();
        m_clock.set(kAperto);
    }

    void opensWithItsFields()
    {
        CEliminaVecchiDlg d(m_prompter, m_clock);
        QCOMPARE(d.modo, 0);
        QCOMPARE(d.giorni, 0u);
        QCOMPARE(d.dataLimite, kAperto);
        QString titolo, giorni;
        QDate data;
        bool giorniAttivo = false, dataAttiva = true, primoScelto = false;
        attendi(&d, [&](CEliminaVecchiDlg* a) {
            titolo = a->windowTitle();
            giorni = a->campoGiorni()->text();
            data = a->campoData()->date();
            giorniAttivo = a->campoGiorni()->isEnabled();
            dataAttiva = a->campoData()->isEnabled();
            primoScelto = a->piuDi()->isChecked();
            a->reject();
        });
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        QCOMPARE(titolo, QStringLiteral("Elimina i messaggi più vecchi"));
        QCOMPARE(giorni, QStringLiteral("0"));
        QCOMPARE(data, QDate(2026, 7, 15));
        QVERIFY(primoScelto);
        QVERIFY(giorniAttivo);
        QVERIFY(!dataAttiva);
        QVERIFY(m_prompter.boxes().isEmpty());

        // Opened in date mode, the other field is the greyed one.
        CEliminaVecchiDlg inData(m_prompter, m_clock);
        inData.modo = 1;
        inData.toControls();
        QVERIFY(inData.precedentiA()->isChecked());
        QVERIFY(!inData.campoGiorni()->isEnabled());
        QVERIFY(inData.campoData()->isEnabled());
    }

    void radioButtonsEnableExactlyOneField()
    {
        CEliminaVecchiDlg d(m_prompter, m_clock);
        d.toControls();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const auto stato = [&] {
            return std::pair{d.campoGiorni()->isEnabled(), d.campoData()->isEnabled()};
        };
        QTest::mouseClick(d.precedentiA(), Qt::LeftButton);
        QCOMPARE(stato(), std::pair(false, true));
        QCOMPARE(d.modo, 1);
        QTest::mouseClick(d.piuDi(), Qt::LeftButton);
        QCOMPARE(stato(), std::pair(true, false));
        QCOMPARE(d.modo, 0);
        // Moving the choice with the keyboard follows the same rule.
        d.piuDi()->setFocus();
        QTest::keyClick(d.piuDi(), Qt::Key_Down);
        QVERIFY(d.precedentiA()->isChecked());
        QCOMPARE(stato(), std::pair(false, true));
    }

    void daysFieldTakesDigitsOnly()
    {
        CEliminaVecchiDlg d(m_prompter, m_clock);
        d.toControls();
        d.campoGiorni()->clear();
        QTest::keyClicks(d.campoGiorni(), QStringLiteral("1a2-3 "));
        QCOMPARE(d.campoGiorni()->text(), QStringLiteral("123"));
    }

    void daysMode_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("messaggio"); // empty: accepted
        QTest::addColumn<qint32>("limite");
        const QString positivo = QStringLiteral("Digitare un numero intero positivo.");
        const QString intervallo = QStringLiteral("Digitare un numero intero compreso tra 0 e 300000.");
        // The dialog was opened 90 seconds before "OK": the age counts from the confirmation.
        const qint32 ok = kAperto + 90;
        QTest::newRow("0 days") << QStringLiteral("0") << QString() << ok;
        QTest::newRow("30 days") << QStringLiteral("30") << QString() << ok - 30 * 86400;
        QTest::newRow("300000 days") << QStringLiteral("300000") << QString()
                                     << std::numeric_limits<qint32>::min();
        QTest::newRow("300001 days") << QStringLiteral("300001") << intervallo << kAperto;
        QTest::newRow("past 32 bits") << QStringLiteral("4294967297") << intervallo << kAperto;
        QTest::newRow("empty") << QString() << positivo << kAperto;
        // A paste is not filtered as typing is.
        QTest::newRow("pasted text") << QStringLiteral("12 giorni") << positivo << kAperto;
    }
    void daysMode()
    {
        QFETCH(QString, testo);
        QFETCH(QString, messaggio);
        QFETCH(qint32, limite);
        CEliminaVecchiDlg d(m_prompter, m_clock);
        const Esito e = esegui(d, [&](CEliminaVecchiDlg* a) {
            a->campoGiorni()->setText(testo);
            m_clock.advance(90);
        });
        if (messaggio.isEmpty()) {
            QCOMPARE(e.risultato, int(QDialog::Accepted));
            QVERIFY(m_prompter.boxes().isEmpty());
        } else {
            QVERIFY(e.restaAperto);
            QCOMPARE(e.risultato, int(QDialog::Rejected));
            QCOMPARE(m_prompter.boxes().size(), 1);
            const auto box = m_prompter.boxes().constFirst();
            QCOMPARE(box.text, messaggio);
            QCOMPARE(box.caption, kAppTitle);
            QCOMPARE(box.icon, Prompter::Icon::Warning);
            QCOMPARE(box.buttons, Prompter::Buttons::Ok);
            QCOMPARE(d.campoGiorni()->selectedText(), testo);
        }
        QCOMPARE(d.dataLimite, limite);
    }

    void dateMode_data()
    {
        QTest::addColumn<QDate>("giorno");
        QTest::addColumn<QString>("giorni");
        QTest::addColumn<bool>("accettato");
        QTest::addColumn<qint32>("limite");
        QTest::newRow("today: the opening time")
            << QDate(2026, 7, 15) << QStringLiteral("0") << true << kAperto;
        QTest::newRow("a week ago") << QDate(2026, 7, 8) << QStringLiteral("0") << true
                                    << kAperto - 7 * 86400;
        // Winter time: 14:00 in Rome is an hour later in UTC terms than 24-hour steps would give.
        QTest::newRow("a winter day") << QDate(2026, 1, 15) << QStringLiteral("0") << true << 1768482000;
        QTest::newRow("tomorrow") << QDate(2026, 7, 16) << QStringLiteral("0") << false << 0;
        QTest::newRow("beyond 2038") << QDate(2040, 1, 1) << QStringLiteral("0") << false << 0;
        // The greyed days field is not the limit and does not hold the dialog open.
        QTest::newRow("days field left invalid")
            << QDate(2026, 7, 8) << QStringLiteral("999999") << true << kAperto - 7 * 86400;
    }
    void dateMode()
    {
        QFETCH(QDate, giorno);
        QFETCH(QString, giorni);
        QFETCH(bool, accettato);
        QFETCH(qint32, limite);
        CEliminaVecchiDlg d(m_prompter, m_clock);
        const Esito e = esegui(d, [&](CEliminaVecchiDlg* a) {
            a->campoGiorni()->setText(giorni);
            QTest::mouseClick(a->precedentiA(), Qt::LeftButton);
            a->campoData()->setDate(giorno);
            // A message queued while the dialog was up must not make "today" later than now.
            m_clock.advance(60);
        });
        if (accettato) {
            QCOMPARE(e.risultato, int(QDialog::Accepted));
            QVERIFY(m_prompter.boxes().isEmpty());
            QCOMPARE(d.dataLimite, limite);
            QCOMPARE(d.modo, 1);
        } else {
            QVERIFY(e.restaAperto);
            QCOMPARE(m_prompter.boxes().size(), 1);
            const auto box = m_prompter.boxes().constFirst();
            QCOMPARE(box.text, QStringLiteral("La data specificata deve precedere oggi"));
            QCOMPARE(box.caption, QStringLiteral("Attenzione"));
            QCOMPARE(box.buttons, Prompter::Buttons::Ok);
        }
    }

    void dateTypedIntoThePicker()
    {
        CEliminaVecchiDlg d(m_prompter, m_clock);
        QDate letta;
        const Esito e = esegui(d, [&](CEliminaVecchiDlg* a) {
            QTest::mouseClick(a->precedentiA(), Qt::LeftButton);
            QDateEdit* data = a->campoData();
            // The long format without the name of the weekday, which would refuse every other day
            // typed in.
            QVERIFY(!data->displayFormat().contains(QLatin1String("ddd")));
            QVERIFY(data->displayFormat().contains(QLatin1String("MMMM")));
            data->setFocus();
            data->setSelectedSection(QDateTimeEdit::DaySection);
            QTest::keyClicks(data, QStringLiteral("8"));
            letta = data->date();
        });
        QCOMPARE(letta, QDate(2026, 7, 8));
        QCOMPARE(e.risultato, int(QDialog::Accepted));
        QCOMPARE(d.dataLimite, kAperto - 7 * 86400);
    }

    void calendarAlignedRight()
    {
        CEliminaVecchiDlg d(m_prompter, m_clock);
        d.modo = 1;
        d.toControls();
        d.move(300, 200);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QDateEdit* data = d.campoData();
        // The arrow at the picker's right end opens the calendar.
        QTest::mouseClick(data, Qt::LeftButton, {}, QPoint(data->width() - 4, data->height() / 2));
        QWidget* calendario = data->calendarWidget()->window();
        QTRY_VERIFY(calendario->isVisible());
        const QPoint angolo = data->mapToGlobal(QPoint(data->width(), data->height()));
        QCOMPARE(calendario->frameGeometry().right() + 1, angolo.x());
        QVERIFY(calendario->width() > data->width()); // else left and right alignment are alike
        calendario->close();
    }

    void cancelGivesNoLimit()
    {
        CEliminaVecchiDlg d(m_prompter, m_clock);
        attendi(&d, [](CEliminaVecchiDlg* a) {
            a->campoGiorni()->setText(QStringLiteral("30"));
            QTest::mouseClick(a->annulla(), Qt::LeftButton);
        });
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        QCOMPARE(d.dataLimite, kAperto);
        QVERIFY(m_prompter.boxes().isEmpty());
    }
};

BREVO_GUI_TEST_MAIN(TestEliminaVecchiDlg)
#include "tst_eliminavecchidlg.moc"
