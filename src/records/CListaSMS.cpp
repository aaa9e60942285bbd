#include "records/CListaSMS.h"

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
        CSMS m;
        if (auto r = m.Serialize(in); !r)
            return r;
        push_back(std::move(m));
    }
    return {};
}

QByteArray CListaSMS::testoEsportato() const
{
    QByteArray out;
    for (const CSMS& m : *this)
        out += kStars + '\n' + m.testoLeggibile() + '\n';
    return out + kStars;
}
