/*
 * Builds message archives in memory. A list can be serialized whole behind its count, or bare
 * records can be gathered one by one and given their count afterwards.
 */
#include "records/QueueWriter.h"

#include "records/CListaSMS.h"

#include <QBuffer>

namespace queueWriter {

QByteArray serializza(const CListaSMS& lista, std::span<const CSMS> inPiu)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        ArchiveWriter out(buffer);
        // The count precedes both groups: 3 listed and 2 extra messages give 5.
        out.writeCount(quint32(lista.size() + inPiu.size()));
        for (const CSMS& m : lista)
            m.Serialize(out);
        for (const CSMS& m : inPiu)
            m.Serialize(out);
        (void)out.flush();
    }
    return bytes;
}

void accodaRecord(QByteArray& out, const CSMS& m)
{
    QBuffer buffer(&out);
    // Append starts at the end of out; from position 0 the new record would overwrite earlier
    // ones.
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    ArchiveWriter w(buffer);
    m.Serialize(w);
    (void)w.flush();
}

// n is not checked against records, so the caller must keep them in step.
QByteArray conConteggio(quint32 n, QByteArrayView records)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        ArchiveWriter out(buffer);
        out.writeCount(n);
        out.writeRaw(records);
        (void)out.flush();
    }
    return bytes;
}

} // namespace queueWriter
