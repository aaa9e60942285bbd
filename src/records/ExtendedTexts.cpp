/*
 * Turns the extended texts of messages into one block of bytes and hands them back to the messages
 * later. Both directions meet in chiave: serializza writes a digest before each text, and applica
 * computes it again from each message to look the text up. Changing the hashed fields or their
 * order therefore leaves the texts in existing files unmatched. The block is the four magic bytes,
 * a count, then pairs of key and UTF-8 text.
 */
#include "records/ExtendedTexts.h"

#include "records/Archive.h"
#include "records/CListaSMS.h"
#include "records/CSMS.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QHash>
#include <QList>

#include <vector>

namespace {

constexpr char kMagia[] = "BMU1";

} // namespace

namespace extendedTexts {

QByteArray chiave(const CSMS& m)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QByteArray* f : {&m.provider, &m.destinatario.nome, &m.destinatario.prefissoInt,
                                &m.destinatario.prefissoOp, &m.destinatario.numero, &m.argomento, &m.testo}) {
        // The length goes in before the bytes to mark where each field ends: without it "ab", "c"
        // and "a", "bc" would give the same key.
        const quint64 n = quint64(f->size());
        h.addData(QByteArrayView(reinterpret_cast<const char*>(&n), sizeof n));
        h.addData(*f);
    }
    return h.result();
}

QByteArray serializza(std::span<const CListaSMS* const> liste)
{
    std::vector<const CSMS*> con;
    for (const CListaSMS* l : liste) {
        for (const CSMS& m : *l) {
            if (!m.testoEsteso.isEmpty())
                con.push_back(&m);
        }
    }
    return serializza(con);
}

QByteArray serializza(std::span<const CSMS* const> messaggi)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    ArchiveWriter w(buffer);
    quint32 n = 0;
    // Must apply the same test as the writing loop below, since applica reads as many pairs as
    // this count says.
    for (const CSMS* m : messaggi)
        n += m->testoEstesoValido() ? 1 : 0;
    buffer.write(kMagia, 4);
    w.writeCount(n);
    for (const CSMS* m : messaggi) {
        if (!m->testoEstesoValido())
            continue;
        w.writeString(chiave(*m));
        w.writeString(m->testoEsteso.toUtf8());
    }
    return out;
}

void applica(QByteArrayView bytes, std::span<CListaSMS* const> liste)
{
    if (!bytes.startsWith(QByteArrayView(kMagia, 4)))
        return;
    QByteArray copia = bytes.sliced(4).toByteArray();
    QBuffer buffer(&copia);
    buffer.open(QIODevice::ReadOnly);
    ArchiveReader r(buffer);
    const auto n = r.readCount();
    if (!n)
        return;
    QHash<QByteArray, QList<QString>> testi;
    for (quint32 i = 0; i < *n; ++i) {
        const auto k = r.readString();
        const auto t = r.readString();
        if (!k || !t)
            break; // the entries before the damage still count
        testi[*k].append(QString::fromUtf8(*t));
    }
    for (CListaSMS* l : liste) {
        for (CSMS& m : *l) {
            const auto it = testi.find(chiave(m));
            if (it == testi.end() || it->isEmpty())
                continue;
            // Taken out of the list, so the next message with the same key gets the following
            // text. One rejected below is used up too.
            const QString t = it->takeFirst();
            m.testoEsteso = t;
            if (!m.testoEstesoValido())
                m.testoEsteso.clear();
        }
    }
}

} // namespace extendedTexts
