/*
 * Finds when a daily span of quiet minutes ends for a given moment, and converts "HH:MM" texts to
 * minutes and back. fine() picks the local day on which the span ends, and alle() turns that day
 * and minute into epoch seconds. Going through the calendar keeps days of 23 or 25 hours right.
 */
#include "records/QuietHours.h"

#include <QDateTime>
#include <QRegularExpression>

#include <climits>

namespace {

// The moment `minuti` into a local day. One that the clock skips (the hour lost in spring) is
// passed when the clock jumps over it: the first moment after the gap.
qint64 alle(const QDate& giorno, int minuti)
{
    const QTime voluto(minuti / 60, minuti % 60);
    // A skipped time may come back invalid or shifted, so both are tested. With 02:00 to 03:00
    // missing, 02:30 is found at k = 30, as 03:00.
    for (int k = 0; k <= 180; ++k) {
        const QTime t = voluto.addSecs(k * 60);
        const QDateTime dt(giorno, t);
        if (dt.isValid() && dt.time() == t && dt.date() == giorno)
            return dt.toSecsSinceEpoch();
    }
    return QDateTime(giorno, voluto).toSecsSinceEpoch();
}

} // namespace

qint64 QuietHours::inizioGiorno(qint32 t, int giorniDopo)
{
    return alle(QDateTime::fromSecsSinceEpoch(t).date().addDays(giorniDopo), 0);
}

qint32 QuietHours::fine(qint32 t) const
{
    if (!attive || da == a)
        return t;
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(t);
    const int m = dt.time().hour() * 60 + dt.time().minute();
    QDate giorno = dt.date();
    if (da < a) {
        if (m < da || m >= a)
            return t;
    } else {
        if (m < da && m >= a)
            return t;
        // With 22:00 to 07:00, 23:30 ends tomorrow and 06:00 today.
        if (m >= da)
            giorno = giorno.addDays(1);
    }
    const qint64 end = alle(giorno, a);
    // When an hour repeats in autumn the end can fall before t, which is then returned unchanged.
    return end > t ? qint32(qMin<qint64>(end, INT_MAX)) : t;
}

std::optional<int> QuietHours::minuti(const QString& hhmm)
{
    static const QRegularExpression re(QStringLiteral("^([01]?\\d|2[0-3]):([0-5]\\d)$"));
    const QRegularExpressionMatch m = re.match(hhmm.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt() * 60 + m.captured(2).toInt();
}

QString QuietHours::testo(int minuti)
{
    return QStringLiteral("%1:%2")
        .arg(minuti / 60, 2, 10, QLatin1Char('0'))
        .arg(minuti % 60, 2, 10, QLatin1Char('0'));
}
