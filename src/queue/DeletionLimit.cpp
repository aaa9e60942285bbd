#include "queue/DeletionLimit.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

qint32 DeletionLimit::comeOrario(qint64 t)
{
    return qint32(
        std::clamp<qint64>(t, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

std::expected<quint32, DeletionLimit::ErroreGiorni> DeletionLimit::leggiGiorni(const QString& testo)
{
    const QString cifre = testo.trimmed();
    if (cifre.isEmpty())
        return std::unexpected(ErroreGiorni::NonUnNumero);
    // However many digits were pasted in, the value never wraps: once it passes the maximum the
    // rest only has to be digits.
    quint64 valore = 0;
    for (const QChar c : cifre) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::unexpected(ErroreGiorni::NonUnNumero);
        if (valore <= kGiorniMax)
            valore = valore * 10 + quint64(c.unicode() - u'0');
    }
    if (valore > kGiorniMax)
        return std::unexpected(ErroreGiorni::FuoriIntervallo);
    return quint32(valore);
}

qint32 DeletionLimit::perGiorni(qint32 ora, quint32 giorni)
{
    return comeOrario(qint64(ora) - qint64(giorni) * 86400);
}

qint64 DeletionLimit::inGiorno(QDate giorno, QTime oraDelGiorno)
{
    // Local time: a day on the other side of a change to or from summer time keeps the clock's
    // time of day, not the distance in hours.
    const QDateTime locale(giorno, oraDelGiorno);
    if (locale.isValid())
        return locale.toSecsSinceEpoch();
    // The time of day falls in the hour the clocks skip in spring: it is read with the offset in
    // force before the jump, so the limit lands just after it instead of on whatever an invalid
    // time converts to.
    const qint64 comeUtc = QDateTime(giorno, oraDelGiorno, Qt::UTC).toSecsSinceEpoch();
    return comeUtc - QDateTime::fromSecsSinceEpoch(comeUtc - 86400).offsetFromUtc();
}

std::optional<qint32> DeletionLimit::perData(qint64 scelta, qint32 ora)
{
    if (scelta > ora)
        return std::nullopt;
    return comeOrario(scelta);
}
