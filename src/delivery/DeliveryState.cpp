/*
 * Works out when a message may go, from the send times kept per provider and the failed tries kept
 * per message. orarioEffettivo() starts from the message's own time and lets a retry, the quiet
 * hours and the provider's limits move it later, in that order. parteSpedita() and carica() keep
 * each list of times sorted, which the searches in liberoDa() rely on. Changes live in memory
 * until salva() writes them, and pota() drops what no longer counts.
 */
#include "delivery/DeliveryState.h"

#include "providers/CProvider.h"
#include "records/CSMS.h"
#include "records/CheckedFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <climits>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(DeliveryState)
};
} // namespace

namespace {

// Local time, so the day comparisons below follow the local calendar and not UTC.
QDateTime locale(qint32 t)
{
    return QDateTime::fromSecsSinceEpoch(t);
}

QString ora(qint64 t)
{
    return QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

qint32 pausaRiprova(int tentativo, qint32 base)
{
    // A base below 1 counts as 1. The pause doubles with each try after the first: base 30 gives
    // 30, 60, 120 for tries 1, 2, 3, as far as the cap allows. The loop ends once the cap is
    // reached, so a huge try number neither overflows nor spins.
    qint64 p = qMax<qint32>(base, 1);
    for (int i = 1; i < tentativo && p < kPausaRiprovaMassima; ++i)
        p *= 2;
    return qint32(qMin<qint64>(p, kPausaRiprovaMassima));
}

qint32 pausaBaseRiprova()
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(kPausaRiprovaAmbiente, &ok);
    // An unset, non-numeric or below 1 variable gives 30 seconds.
    return ok && v >= 1 ? qMin(v, kPausaRiprovaMassima) : 30;
}

DeliveryState::DeliveryState(const QString& cartellaDati)
    : m_path(cartellaDati.isEmpty() ? QString() : QDir(cartellaDati).filePath(kNomeFile))
{
}

bool DeliveryState::carica(QString* errore)
{
    // Emptied first: after a failed load the state is empty, not a mix of old and new. No path or
    // no file counts as success.
    m_parti.clear();
    m_riprove.clear();
    if (m_path.isEmpty())
        return true;
    QFile file;
    const checkedFile::Apertura a = checkedFile::apriLettura(m_path, file);
    if (a.esito == checkedFile::Esito::Mancante)
        return true;
    if (!a) {
        if (errore)
            *errore = a.errore;
        return false;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &pe);
    if (!doc.isObject()) {
        if (errore)
            *errore = pe.errorString();
        return false;
    }
    const QJsonObject parti = doc.object().value(QLatin1String("parti")).toObject();
    for (auto it = parti.begin(); it != parti.end(); ++it) {
        QList<qint32>& l = m_parti[QByteArray::fromHex(it.key().toLatin1())];
        for (const QJsonValue v : it.value().toArray())
            l.append(qint32(v.toInteger()));
        // The binary searches need ascending times, and the file's order is not relied on.
        std::sort(l.begin(), l.end());
    }
    const QJsonObject riprove = doc.object().value(QLatin1String("riprove")).toObject();
    for (auto it = riprove.begin(); it != riprove.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        // A field absent from the file reads as 0, which delays nothing.
        m_riprove.insert(it.key().toLatin1(), {int(o.value(QLatin1String("falliti")).toInteger()),
                                               qint32(o.value(QLatin1String("prossimo")).toInteger())});
    }
    return true;
}

bool DeliveryState::salva(QString* errore) const
{
    if (m_path.isEmpty())
        return true;
    QJsonObject parti;
    for (auto it = m_parti.begin(); it != m_parti.end(); ++it) {
        QJsonArray l;
        for (const qint32 t : it.value())
            l.append(t);
        // Provider names are Windows-1252 bytes: hex keeps them exact in a UTF-8 file.
        parti.insert(QString::fromLatin1(it.key().toHex()), l);
    }
    QJsonObject riprove;
    for (auto it = m_riprove.begin(); it != m_riprove.end(); ++it)
        riprove.insert(QString::fromLatin1(it.key()),
                       QJsonObject{{QStringLiteral("falliti"), it->falliti},
                                   {QStringLiteral("prossimo"), it->prossimo}});
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{QStringLiteral("parti"), parti}, {QStringLiteral("riprove"), riprove}})
            .toJson(QJsonDocument::Compact);
    checkedFile::ErroreScrittura e;
    if (checkedFile::scrivi(m_path, bytes, checkedFile::Sincronizza::No, &e, 0600))
        return true;
    if (errore)
        *errore = e.perche;
    return false;
}

void DeliveryState::parteSpedita(const QByteArray& provider, qint32 t)
{
    QList<qint32>& l = m_parti[provider];
    // Equal times are all kept: two parts sent in the same second count as two.
    l.insert(std::upper_bound(l.begin(), l.end(), t), t);
}

int DeliveryState::partiOggi(const QByteArray& provider, qint32 now) const
{
    const QDate oggi = locale(now).date();
    int n = 0;
    for (const qint32 t : m_parti.value(provider))
        n += t <= now && locale(t).date() == oggi ? 1 : 0;
    return n;
}

qint32 DeliveryState::liberoDa(const CProvider& provider, qint32 now, QString* motivo) const
{
    qint32 libero = now;
    const QList<qint32> l = m_parti.value(provider.name);
    // A limit of 0 or less means no limit. A reached day cap returns at once, without looking at
    // the minute limit.
    if (provider.maxAlGiorno > 0 && partiOggi(provider.name, now) >= provider.maxAlGiorno) {
        // The gateway counts its days as we live them: the cap lifts at local midnight.
        libero = qint32(qMin<qint64>(QuietHours::inizioGiorno(now, 1), INT_MAX));
        if (motivo)
            *motivo = Testi::tr("raggiunto il limite di %1 parti al giorno del gestore: riprende il %2")
                          .arg(provider.maxAlGiorno)
                          .arg(ora(libero));
        return libero;
    }
    if (provider.maxPerMinuto > 0) {
        // The window is the 60 seconds up to now, without its oldest edge. With limit 3, now 1000
        // and parts at 950, 960, 970 and 990, four are inside; the third from the end is 960, so
        // sending resumes at 1020, when only 970 and 990 remain.
        const auto from = std::upper_bound(l.begin(), l.end(), now - 60);
        const auto to = std::upper_bound(l.begin(), l.end(), now);
        if (to - from >= provider.maxPerMinuto) {
            // The oldest part of the last minute that keeps the count at the limit leaves it first.
            libero = *(to - provider.maxPerMinuto) + 60;
            if (motivo)
                *motivo = Testi::tr("raggiunto il limite di %1 parti al minuto del gestore: riprende alle %2")
                              .arg(provider.maxPerMinuto)
                              .arg(ora(libero));
        }
    }
    return libero;
}

DeliveryState::Riprova DeliveryState::riprova(const CSMS& m) const
{
    return m_riprove.value(chiave(m));
}

void DeliveryState::impostaRiprova(const CSMS& m, Riprova r)
{
    m_riprove.insert(chiave(m), r);
}

bool DeliveryState::dimentica(const CSMS& m)
{
    // True only when an entry was removed; with no tries kept, the hash is not computed.
    return m_riprove.isEmpty() ? false : m_riprove.remove(chiave(m));
}

void DeliveryState::pota(const CListaSMS& pending, qint32 now)
{
    // Naming every pending message costs a hash each: only when some try is kept at all.
    if (!m_riprove.isEmpty()) {
        // A try whose message is no longer pending, or was edited and so has another key, is
        // dropped.
        QSet<QByteArray> vivi;
        for (const CSMS& m : pending)
            vivi.insert(chiave(m));
        for (auto it = m_riprove.begin(); it != m_riprove.end();)
            it = vivi.contains(it.key()) ? std::next(it) : m_riprove.erase(it);
    }
    // Today's parts count for the day cap, the last minute's for the minute limit.
    const QDate oggi = locale(now).date();
    for (auto it = m_parti.begin(); it != m_parti.end();) {
        QList<qint32>& l = it.value();
        // Both conditions must hold: at 00:00:30 a part sent at 23:59:50 stays for the minute
        // limit, while one sent at 23:59:20 goes.
        l.erase(std::remove_if(l.begin(), l.end(),
                               [&](qint32 t) { return t <= now - 60 && locale(t).date() != oggi; }),
                l.end());
        it = l.isEmpty() ? m_parti.erase(it) : std::next(it);
    }
}

QByteArray DeliveryState::chiave(const CSMS& m)
{
    // The key comes from the content, so identical messages share one entry. Changing the fields
    // or their order orphans the tries already saved.
    QCryptographicHash h(QCryptographicHash::Sha256);
    const auto add = [&h](const QByteArray& b) {
        // The length goes in first, so "ab" then "c" does not hash like "a" then "bc".
        const qint32 n = qint32(b.size());
        h.addData(QByteArrayView(reinterpret_cast<const char*>(&n), sizeof n));
        h.addData(b);
    };
    add(QByteArray::number(m.orario));
    add(m.destinatario.nome);
    add(m.destinatario.prefissoInt);
    add(m.destinatario.prefissoOp);
    add(m.destinatario.numero);
    add(m.provider);
    add(m.argomento);
    add(m.testo);
    add(m.nomeMittente);
    return h.result().toHex().left(32);
}

DeliveryState::Attesa DeliveryState::orarioEffettivo(const CSMS& m, const CProvider* provider,
                                                     const QuietHours& silenzio, qint32 now) const
{
    Attesa out{m.orario, {}, Attesa::Nessuna};
    // The hash is computed only when some try is kept.
    const auto r = m_riprove.isEmpty() ? m_riprove.constEnd() : m_riprove.constFind(chiave(m));
    if (r != m_riprove.constEnd() && r->prossimo > out.orario) {
        out.orario = r->prossimo;
        out.motivo = Testi::tr("nuovo tentativo dopo %1 non riusciti").arg(r->falliti);
        out.perche = Attesa::Riprova;
    }
    // Quiet hours hold back what falls due inside them, and what is late when they begin.
    const qint32 prova = qMax(out.orario, now);
    const qint32 fineSilenzio = silenzio.fine(prova);
    // An unchanged time means no quiet hours apply; otherwise their reason replaces that of a
    // retry.
    if (fineSilenzio != prova) {
        out.orario = fineSilenzio;
        out.motivo = Testi::tr("ore di silenzio fino alle %1").arg(QuietHours::testo(silenzio.a));
        out.perche = Attesa::Silenzio;
    }
    // Limits are looked at only for a message due by now, since the counts may differ by the time
    // a later one falls due.
    if (provider && out.orario <= now) {
        QString perche;
        const qint32 libero = liberoDa(*provider, now, &perche);
        if (libero > now) {
            // The moment the limit lifts may itself fall in quiet hours, so it is moved past them;
            // the reason given stays the limit.
            out.orario = silenzio.fine(libero);
            out.motivo = perche;
            out.perche = Attesa::Limite;
        }
    }
    return out;
}
