#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <QtGlobal>

#include <expected>
#include <optional>

// The limit before which sent messages are thrown away, chosen either as an age in days or as a
// day of the calendar. Times are the files' 32-bit seconds; every step is done in 64 bits first,
// so an age of centuries or a day beyond 2038 cannot wrap round into a limit that removes the
// wrong messages.
class DeletionLimit
{
public:
    static constexpr quint32 kGiorniMax = 300000;

    enum class ErroreGiorni
    {
        NonUnNumero,    // not an unsigned integer at all
        FuoriIntervallo // a number, but above kGiorniMax
    };

    // The days field as typed: digits, blanks around them allowed.
    static std::expected<quint32, ErroreGiorni> leggiGiorni(const QString& testo);

    // `giorni` days of 86400 seconds before `ora`. An age reaching past the oldest time a file can
    // hold gives that oldest time, which no message is earlier than: nothing is removed.
    static qint32 perGiorni(qint32 ora, quint32 giorni);

    // The moment of `giorno` at the local time of day `oraDelGiorno`, in seconds since 1970.
    static qint64 inGiorno(QDate giorno, QTime oraDelGiorno);

    // A chosen moment as a limit: nothing when it lies after `ora`, else the moment itself (one
    // before the oldest time a file can hold gives that oldest time).
    static std::optional<qint32> perData(qint64 scelta, qint32 ora);

    // A 64-bit moment narrowed to the nearest time a file can hold.
    static qint32 comeOrario(qint64 t);
};
