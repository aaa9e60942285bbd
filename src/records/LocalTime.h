#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <array>
#include <limits>
#include <optional>

// Local date and time of day for many times in a row, with the time zone looked up once. Asked of
// the C library for every time, local time costs a check of /etc/localtime each time when TZ is
// unset: a list of 100,000 messages spent a third of its time there.
//
// The zone is Qt's idea of the system zone, used only when it agrees with the C library's local
// time over a whole year (now and three, six and nine months ago); otherwise every time is asked of
// the system as before, slower but never different. Within the zone, the stretches between two
// changes of offset met so far are remembered, so most times cost only the offset's arithmetic.
// The result carries the right date and time of day (and offset), not the zone itself.
class LocalTime
{
public:
    LocalTime()
    {
        QTimeZone zone = QTimeZone::systemTimeZone();
        if (!zone.isValid())
            return;
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const qint64 quarter = 365 * 24 * 3600 / 4;
        for (int i = 0; i < 4; ++i) {
            const qint64 t = now - i * quarter;
            if (zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(t, Qt::UTC)) !=
                QDateTime::fromSecsSinceEpoch(t).offsetFromUtc())
                return;
        }
        m_zone = std::move(zone);
    }

    QDateTime at(qint64 secsSinceEpoch) const
    {
        if (!m_zone)
            return QDateTime::fromSecsSinceEpoch(secsSinceEpoch);
        for (size_t i = 0; i < m_used; ++i) {
            const Stretch& s = m_stretches[i];
            if (secsSinceEpoch >= s.from && secsSinceEpoch < s.to)
                return QDateTime::fromSecsSinceEpoch(secsSinceEpoch, Qt::OffsetFromUTC, s.offset);
        }
        const QDateTime utc = QDateTime::fromSecsSinceEpoch(secsSinceEpoch, Qt::UTC);
        Stretch s{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                  m_zone->offsetFromUtc(utc)};
        const QTimeZone::OffsetData before = m_zone->previousTransition(utc.addSecs(1));
        if (before.atUtc.isValid())
            s.from = before.atUtc.toSecsSinceEpoch();
        const QTimeZone::OffsetData after = m_zone->nextTransition(utc);
        if (after.atUtc.isValid())
            s.to = after.atUtc.toSecsSinceEpoch();
        m_stretches[m_next] = s; // the oldest goes once all are taken
        m_next = (m_next + 1) % m_stretches.size();
        if (m_used < m_stretches.size())
            ++m_used;
        return QDateTime::fromSecsSinceEpoch(secsSinceEpoch, Qt::OffsetFromUTC, s.offset);
    }

    // Whether the zone was found (false: every time goes to the system).
    bool zoneKnown() const { return m_zone.has_value(); }

private:
    struct Stretch
    {
        qint64 from; // first second with this offset
        qint64 to;   // first second after it
        int offset;
    };

    std::optional<QTimeZone> m_zone;
    // Two changes a year: sixteen stretches hold eight years of a list in time order.
    mutable std::array<Stretch, 16> m_stretches{};
    mutable size_t m_used = 0;
    mutable size_t m_next = 0;
};
