#include "common/TestEnvironment.h"
#include "records/LocalTime.h"

#include <QRandomGenerator>

#include <ctime>

// The local times of many messages with the zone looked up once must be the C library's, asked
// one by one: in any zone, any order, and on both sides of every change of offset.
class TestOraLocale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        qputenv("TZ", "Europe/Rome");
        tzset();
    }
    void sameAsTheSystem_data();
    void sameAsTheSystem();
};

void TestOraLocale::sameAsTheSystem_data()
{
    QTest::addColumn<QByteArray>("tz"); // empty: unset, the machine's own zone
    QTest::addColumn<bool>("zoneKnown");

    QTest::newRow("Rome") << QByteArray("Europe/Rome") << true;
    QTest::newRow("New York") << QByteArray("America/New_York") << true;
    QTest::newRow("half-hour summer time") << QByteArray("Australia/Lord_Howe") << true;
    QTest::newRow("no summer time") << QByteArray("Asia/Kolkata") << true;
    QTest::newRow("rule") << QByteArray("EST5EDT,M3.2.0,M11.1.0") << true;
    QTest::newRow("UTC") << QByteArray("UTC") << true;
    QTest::newRow("unset") << QByteArray() << true;
    QTest::newRow("unknown name") << QByteArray("Nowhere/Else") << false;
    QTest::newRow("path of a zone file") << QByteArray(":/usr/share/zoneinfo/Asia/Tokyo") << false;
    // Leap seconds: the C library counts them, Qt's zone does not, so the two disagree and every
    // time must go to the system.
    QTest::newRow("zone with leap seconds") << QByteArray("right/Europe/Rome") << false;
}

void TestOraLocale::sameAsTheSystem()
{
    QFETCH(QByteArray, tz);
    QFETCH(bool, zoneKnown);
    if (tz.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", tz);
    tzset();

    const LocalTime ora;
    QCOMPARE(ora.zoneKnown(), zoneKnown);

    // Random times of the files' whole range, and the seconds around every change of offset of a
    // few years, all shuffled so that the remembered stretches are met out of order.
    QList<qint64> times;
    QRandomGenerator rng(20380119);
    for (int i = 0; i < 3000; ++i)
        times << qint64(rng.bounded(2147483647u));
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (zone.isValid()) {
        for (const int year : {1999, 2000, 2024, 2037}) {
            const QDateTime first(QDate(year, 1, 1), QTime(0, 0), Qt::UTC);
            for (const QTimeZone::OffsetData& change : zone.transitions(first, first.addYears(1))) {
                const qint64 t = change.atUtc.toSecsSinceEpoch();
                times << t - 3601 << t - 1 << t << t + 1 << t + 3600;
            }
        }
    }
    times << 0 << 2147483647;
    std::shuffle(times.begin(), times.end(), rng);

    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    for (const qint64 t : times) {
        const QString expected = QDateTime::fromSecsSinceEpoch(t).toString(format);
        const QString got = ora.at(t).toString(format);
        if (got != expected)
            QFAIL(qPrintable(QStringLiteral("%1: %2 instead of %3").arg(t).arg(got, expected)));
    }
}

BREVO_TEST_MAIN(TestOraLocale)
#include "tst_localtime.moc"
