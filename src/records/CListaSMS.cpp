/*
 * Reads and writes a message list as a count followed by that many records, and renders the same
 * list as framed text for export.
 */
#include "records/CListaSMS.h"

#include "records/LocalTime.h"

namespace {
const QByteArray kStars(52, '*');
}

void CListaSMS::Serialize(ArchiveWriter& out) const
{
    out.writeCount(quint32(size()));
    for (const CSMS& m : *this)
        m.Serialize(out);
}

ArchiveResult<void> CListaSMS::Serialize(ArchiveReader& in)
{
    const auto n = in.readCount();
    if (!n)
        return std::unexpected(n.error());
    for (quint32 i = 0; i < *n; ++i) {
        emplace_back();
        // leggiNuovo fills the new node in place, so after an error it may be half read and is
        // dropped.
        if (auto r = back().leggiNuovo(in); !r) {
            pop_back();
            return r;
        }
    }
    return {};
}

QByteArray CListaSMS::testoEsportato() const
{
    const LocalTime ora; // one look-up of the time zone for the whole list
    QByteArray out;
    for (const CSMS& m : *this)
        out += kStars + '\n' + m.testoLeggibile(ora) + '\n';
    return out + kStars;
}
