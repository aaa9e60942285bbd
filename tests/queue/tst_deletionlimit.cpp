#include "common/TestEnvironment.h"
#include "queue/DeletionLimit.h"
#include "records/Clock.h"

#include <QtTest>

#include <limits>

// The limit before which sent messages are removed: the age in days, the day of the calendar, and
// the days field as typed. The time zone is pinned to Europe/Rome by the test set-up.
class TestLimiteEliminazione : public QObject
{
    Q_OBJECT

    static constexpr qint32 kMin = std::numeric_limits<qint32>::min();
    // 2026-07-15 14:00:00 in Rome (summer time).
    static constexpr qint32 kOra = 1784116800;

private Q_SLOTS:
    void byAge_data()
    {
        QTest::addColumn<qint32>("ora");
        QTest::addColumn<quint32>("giorni");
        QTest::addColumn<qint32>("orario");
        QTest::addColumn<bool>("rimosso");
        QTest::addColumn<qint32>("limite");
        const qint32 mese = 30 * 86400;
        QTest::newRow("0 days: just before now") << kOra << 0u << kOra - 1 << true << kOra;
        QTest::newRow("0 days: exactly now stays") << kOra << 0u << kOra << false << kOra;
        QTest::newRow("30 days: a second older") << kOra << 30u << kOra - mese - 1 << true << kOra - mese;
        QTest::newRow("30 days: exactly 30 stays") << kOra << 30u << kOra - mese << false << kOra - mese;
        QTest::newRow("30 days: younger stays") << kOra << 30u << kOra - mese + 1 << false << kOra - mese;
        // Before 1970 the limit is still exact while a file's time can hold it...
        QTest::newRow("into the 1960s") << kOra << 21000u << 0 << false << kOra - 21000 * 86400;
        // ...and beyond that it stops at the oldest time, which nothing is earlier than.
        QTest::newRow("300000 days: not even the oldest time")
            << kOra << DeletionLimit::kGiorniMax << kMin << false << kMin;
        QTest::newRow("days far past the maximum")
            << kOra << std::numeric_limits<quint32>::max() << kMin << false << kMin;
        QTest::newRow("now at the last second of 2038")
            << std::numeric_limits<qint32>::max() << 1u << std::numeric_limits<qint32>::max() - 86401 << true
            << std::numeric_limits<qint32>::max() - 86400;
    }
    void byAge()
    {
        QFETCH(qint32, ora);
        QFETCH(quint32, giorni);
        QFETCH(qint32, orario);
        QFETCH(bool, rimosso);
        QFETCH(qint32, limite);
        // The "now" of the dialog is the clock's, as the queue page passes it.
        FixedClock clock(ora);
        const qint32 calcolato = DeletionLimit::perGiorni(clock.now(), giorni);
        QCOMPARE(calcolato, limite);
        QCOMPARE(orario < calcolato, rimosso);
    }

    void byDay_data()
    {
        QTest::addColumn<QDate>("giorno");
        QTest::addColumn<QTime>("oraDelGiorno");
        QTest::addColumn<qint32>("ora");
        QTest::addColumn<bool>("accettato");
        QTest::addColumn<qint32>("limite");
        const QTime quattordici(14, 0);
        QTest::newRow("today at the opening time")
            << QDate(2026, 7, 15) << quattordici << kOra << true << kOra;
        QTest::newRow("today, a minute after opening")
            << QDate(2026, 7, 15) << quattordici << kOra + 60 << true << kOra;
        QTest::newRow("earlier today") << QDate(2026, 7, 15) << QTime(9, 30) << kOra << true << 1784100600;
        // Across the change from summer time the clock's time of day is kept, not 24-hour steps.
        QTest::newRow("a winter day") << QDate(2026, 1, 15) << quattordici << kOra << true << 1768482000;
        // 02:30 does not exist on the day summer time starts: it counts as 02:30 winter time.
        QTest::newRow("in the skipped hour")
            << QDate(2026, 3, 29) << QTime(2, 30) << kOra << true << 1774747800;
        QTest::newRow("tomorrow") << QDate(2026, 7, 16) << quattordici << kOra << false << 0;
        QTest::newRow("today but later than now")
            << QDate(2026, 7, 15) << QTime(14, 0, 1) << kOra << false << 0;
        // A day a file's time cannot hold must neither wrap into the past nor slip through.
        QTest::newRow("2040") << QDate(2040, 1, 1) << quattordici << kOra << false << 0;
        QTest::newRow("1969") << QDate(1969, 12, 31) << quattordici << kOra << true << -39600;
        QTest::newRow("1900: the oldest time") << QDate(1900, 1, 1) << quattordici << kOra << true << kMin;
    }
    void byDay()
    {
        QFETCH(QDate, giorno);
        QFETCH(QTime, oraDelGiorno);
        QFETCH(qint32, ora);
        QFETCH(bool, accettato);
        QFETCH(qint32, limite);
        const auto risultato = DeletionLimit::perData(DeletionLimit::inGiorno(giorno, oraDelGiorno), ora);
        QCOMPARE(risultato.has_value(), accettato);
        if (accettato)
            QCOMPARE(*risultato, limite);
    }

    void daysField_data()
    {
        using E = DeletionLimit::ErroreGiorni;
        QTest::addColumn<QString>("testo");
        QTest::addColumn<int>("errore"); // -1: accepted
        QTest::addColumn<quint32>("giorni");
        const int no = -1, nonNumero = int(E::NonUnNumero), fuori = int(E::FuoriIntervallo);
        QTest::newRow("zero") << QStringLiteral("0") << no << 0u;
        QTest::newRow("maximum") << QStringLiteral("300000") << no << 300000u;
        QTest::newRow("blanks around") << QStringLiteral(" 30 ") << no << 30u;
        QTest::newRow("leading zeros") << QStringLiteral("0000000000000300000") << no << 300000u;
        QTest::newRow("one above") << QStringLiteral("300001") << fuori << 0u;
        QTest::newRow("past 32 bits") << QStringLiteral("4294967296") << fuori << 0u;
        QTest::newRow("past 64 bits") << QStringLiteral("99999999999999999999999") << fuori << 0u;
        QTest::newRow("empty") << QString() << nonNumero << 0u;
        QTest::newRow("blanks only") << QStringLiteral("   ") << nonNumero << 0u;
        QTest::newRow("minus") << QStringLiteral("-1") << nonNumero << 0u;
        QTest::newRow("letter after") << QStringLiteral("12a") << nonNumero << 0u;
        QTest::newRow("blank inside") << QStringLiteral("1 2") << nonNumero << 0u;
        QTest::newRow("huge then a letter") << QStringLiteral("99999999x") << nonNumero << 0u;
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0663\u0660") << nonNumero << 0u;
    }
    void daysField()
    {
        QFETCH(QString, testo);
        QFETCH(int, errore);
        QFETCH(quint32, giorni);
        const auto letto = DeletionLimit::leggiGiorni(testo);
        if (errore < 0) {
            QVERIFY(letto.has_value());
            QCOMPARE(*letto, giorni);
        } else {
            QVERIFY(!letto.has_value());
            QCOMPARE(int(letto.error()), errore);
        }
    }
};

BREVO_TEST_MAIN(TestLimiteEliminazione)
#include "tst_deletionlimit.moc"
