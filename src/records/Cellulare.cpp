/*
 * Turns a contact into its binary record, back again, and into a tab-separated line of text.
 * Writer and reader share one field order with the version number first, so a change to one needs
 * the same change to the other. Writing takes its default version from a process-wide atomic,
 * while reading goes by the number found in the data.
 */
#include "records/Cellulare.h"

#include "records/Prompter.h"

#include <QCoreApplication>
#include <QIODevice>

#include <atomic>
#include <span>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(Cellulare)
};
} // namespace

namespace {
std::atomic<quint32> g_versioneScrittura{2};
}

quint32 Cellulare::VersioneScrittura()
{
    return g_versioneScrittura.load();
}

quint32 Cellulare::ImpostaVersioneScrittura(quint32 version)
{
    // The previous version comes back so that the caller can restore it; the range is not checked
    // here.
    return g_versioneScrittura.exchange(version);
}

void Cellulare::Serialize(ArchiveWriter& out, quint32 version) const
{
    out.writeU32(version);
    out.writeString(nome);
    // Version 1 has no slot for the description, so writing it drops that field.
    if (version >= 2)
        out.writeString(descrizione);
    out.writeString(prefissoInt);
    out.writeString(prefissoOp);
    out.writeString(numero);
}

ArchiveResult<void> Cellulare::Serialize(ArchiveReader& in)
{
    // Read into a scratch record so that a damaged file never leaves half a contact behind.
    Cellulare c;
    auto r = c.leggiNuovo(in);
    if (r)
        *this = std::move(c);
    return r;
}

ArchiveResult<void> Cellulare::leggiNuovo(ArchiveReader& in)
{
    const auto version = in.readU32();
    if (!version)
        return std::unexpected(version.error());
    if (*version != 1 && *version != 2)
        return std::unexpected(ArchiveError::BadFormat);
    QByteArray* fields1[] = {&nome, &prefissoInt, &prefissoOp, &numero};
    QByteArray* fields2[] = {&nome, &descrizione, &prefissoInt, &prefissoOp, &numero};
    const auto fields = *version == 1 ? std::span<QByteArray*>(fields1) : std::span<QByteArray*>(fields2);
    // Each string is stored as soon as it is read: a failure at the third leaves the first two
    // set. Version 1 does not touch descrizione, so a contact that is not fresh would keep its old
    // one.
    for (QByteArray* field : fields) {
        auto s = in.readString();
        if (!s)
            return std::unexpected(s.error());
        *field = std::move(*s);
    }
    return {};
}

bool Cellulare::Uguale(const Cellulare& other) const
{
    const auto same = [](const QByteArray& a, const QByteArray& b) {
        // Only ASCII letters are folded, so accented capitals and small letters count as
        // different.
        return a.compare(b, Qt::CaseInsensitive) == 0;
    };
    return same(nome, other.nome) && same(numero, other.numero) && same(prefissoOp, other.prefissoOp) &&
           same(prefissoInt, other.prefissoInt);
}

QByteArray Cellulare::rigaTesto() const
{
    QByteArray line;
    // The 4 covers three tabs and the newline: lengths 4, 2, 3 and 7 give 20 bytes.
    line.reserve(nome.size() + prefissoInt.size() + prefissoOp.size() + numero.size() + 4);
    line.append(nome).append('\t').append(prefissoInt).append('\t').append(prefissoOp).append('\t');
    line.append(numero).append('\n');
    return line;
}

int Cellulare::ScriviRigaTesto(QIODevice& file, Prompter& prompter) const
{
    const QByteArray line = rigaTesto();
    // A short write counts as a failure too.
    if (file.write(line) == line.size())
        return 0;
    QString reason = file.errorString();
    reason.truncate(254);
    prompter.ask(Testi::tr("Non sono risucito a scrivere a causa del seguente errore: %1").arg(reason),
                 kAppTitle, Prompter::Icon::Warning, Prompter::Buttons::Ok);
    return 1;
}
