#include "records/QueueWriter.h"

#include "records/CListaSMS.h"

#include <QBuffer>

#include <algorithm>
#include <cstring>

namespace queueWriter {

namespace {

// CSMS::Serialize's bytes, written straight into a block sized once per record: the rewrite of a
// large queue is taken under the queue lock, and going through a device per field costs there
// several times the copying. The record form stays CSMS::Serialize's, which tests compare this with.
class Scrittore
{
public:
    // stima: about how many bytes are coming, when blocco has no memory of its own to reuse.
    Scrittore(QByteArray&& blocco, qsizetype stima) : m_out(std::move(blocco))
    {
        m_out.resize(m_out.capacity() > 0 ? m_out.capacity() : stima);
        m_p = m_out.data();
    }

    void conteggio(quint32 n)
    {
        spazio(6);
        if (n < 0xFFFF) {
            u16(quint16(n));
        } else {
            u16(0xFFFF);
            u32(n);
        }
    }
    void record(const CSMS& m)
    {
        const QByteArray* stringhe[] = {&m.destinatario.nome,
                                        &m.destinatario.descrizione,
                                        &m.destinatario.prefissoInt,
                                        &m.destinatario.prefissoOp,
                                        &m.destinatario.numero,
                                        &m.provider,
                                        &m.argomento,
                                        &m.testo,
                                        &m.nomeMittente,
                                        &m.login};
        qsizetype n = 4 + 4 + 4 + 1 + 4 + 1 + 4; // the numbers, and the empty password
        for (const QByteArray* s : stringhe)
            n += 7 + s->size();
        spazio(n);
        u32(CSMS::kVersione);
        u32(2); // queue files always carry version 2 contacts
        for (int i = 0; i < 5; ++i)
            stringa(*stringhe[i]);
        stringa(m.provider);
        stringa(m.argomento);
        stringa(m.testo);
        u32(quint32(m.caratteriMax));
        *m_p++ = char(m.stato);
        u32((m.spezzaSuSpazi ? 1u : 0u) | (m.eliminaSpaziIniziali ? 2u : 0u));
        stringa(m.nomeMittente);
        *m_p++ = 0; // the password stays out of the files
        stringa(m.login);
        u32(quint32(m.orario));
    }
    QByteArray fine()
    {
        m_out.resize(m_p - m_out.data());
        return std::move(m_out);
    }

private:
    void spazio(qsizetype n)
    {
        const qsizetype usati = m_p - m_out.data();
        if (usati + n <= m_out.size())
            return;
        m_out.resize(std::max(2 * m_out.size(), usati + n + 4096));
        m_p = m_out.data() + usati;
    }
    void u16(quint16 v)
    {
        const uchar b[2] = {uchar(v), uchar(v >> 8)};
        std::memcpy(m_p, b, 2);
        m_p += 2;
    }
    void u32(quint32 v)
    {
        const uchar b[4] = {uchar(v), uchar(v >> 8), uchar(v >> 16), uchar(v >> 24)};
        std::memcpy(m_p, b, 4);
        m_p += 4;
    }
    void stringa(const QByteArray& s)
    {
        const auto n = quint64(s.size());
        if (n < 255) {
            *m_p++ = char(n);
        } else if (n < 0xFFFE) {
            *m_p++ = char(0xFF);
            u16(quint16(n));
        } else {
            // 0xFFFE would announce 16-bit characters, so the 16-bit form stops at 65533.
            *m_p++ = char(0xFF);
            u16(0xFFFF);
            u32(quint32(n));
        }
        if (n) {
            std::memcpy(m_p, s.constData(), size_t(n));
            m_p += n;
        }
    }

    QByteArray m_out;
    char* m_p;
};

} // namespace

QByteArray serializza(const CListaSMS& lista, std::span<const CSMS> inPiu,
                      const std::function<void(const CSMS&)>& visita)
{
    Scrittore out({}, qsizetype(lista.size() + inPiu.size()) * 160 + 64);
    out.conteggio(quint32(lista.size() + inPiu.size()));
    for (const CSMS& m : lista) {
        out.record(m);
        if (visita)
            visita(m);
    }
    for (const CSMS& m : inPiu)
        out.record(m);
    return out.fine();
}

QByteArray serializza(QByteArray&& blocco, const CListaSMS& lista,
                      const std::function<void(const CSMS&)>& visita)
{
    if (!blocco.isDetached())
        blocco = QByteArray();
    Scrittore out(std::move(blocco), qsizetype(lista.size()) * 160 + 64);
    out.conteggio(quint32(lista.size()));
    for (const CSMS& m : lista) {
        out.record(m);
        if (visita)
            visita(m);
    }
    return out.fine();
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
