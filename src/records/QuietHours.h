#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The user's quiet hours: from `da` to `a`, minutes of the local day; a span that ends before it
// starts goes across midnight. Equal ends: no quiet hours at all.
struct QuietHours
{
    bool attive = false;
    int da = 22 * 60;
    int a = 7 * 60;

    // The end of the quiet hours t falls in (the first local `a` after t), or t when outside them.
    qint32 fine(qint32 t) const;
    // Minutes of the day from "HH:MM"; nothing for anything else.
    static std::optional<int> minuti(const QString& hhmm);
    static QString testo(int minuti);
    // Local midnight of the day t falls in, giorniDopo days later.
    static qint64 inizioGiorno(qint32 t, int giorniDopo = 0);
};
