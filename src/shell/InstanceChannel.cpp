/*
 * Writes and reads what passes over a data folder's local socket, and plays the sender's part. A
 * request is a text line with a deadline and a length, followed by the messages; richiestaAccoda
 * builds it, leggiTestata and leggiMessaggi take it apart. consegna connects, checks the peer's
 * user, sends and reads one line of answer, starting over on a new connection while the program is
 * not ready. A single deadline covers all the attempts and travels with the request.
 */
#include "shell/InstanceChannel.h"

#include "records/Archive.h"
#include "records/CListaSMS.h"
#include "records/QueueWriter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <ctime>
#include <sys/socket.h>

namespace instanceChannel {

namespace {

// How long past its deadline the tool still waits for an answer that the program sent in time.
constexpr qint64 kMargineMs = 5'000;
constexpr int kRipetiMs = 200;

// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(canaleIstanza)
};

} // namespace

// The canonical path makes a link and its target lead to the same socket. It is empty for a folder
// that does not exist, and then the absolute path serves.
QString nome(const QString& cartellaDati)
{
    QString percorso = QFileInfo(cartellaDati).canonicalFilePath();
    if (percorso.isEmpty())
        percorso = QDir(cartellaDati).absolutePath();
    // Hashed to 24 characters because a socket's path has a small length limit, while a folder's
    // path may be long.
    const QByteArray h =
        QCryptographicHash::hash(percorso.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("brevomatrix-%1-%2").arg(::getuid()).arg(QString::fromLatin1(h));
}

// The kernel supplies the credentials, not the peer. No value compares unequal to every uid, so
// stessoUtente says no when the query fails.
std::optional<uid_t> utentePari(qintptr descrittore)
{
    ucred c{};
    socklen_t n = sizeof c;
    if (descrittore < 0 || ::getsockopt(int(descrittore), SOL_SOCKET, SO_PEERCRED, &c, &n) != 0 ||
        n != sizeof c)
        return std::nullopt;
    return c.uid;
}

qint64 adessoMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    // 12 s and 345,678,901 ns give 12345. This clock does not jump when the time of day is
    // changed.
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

QByteArray richiestaAccoda(const std::vector<CSMS>& messaggi, qint64 scadenzaMs)
{
    const QByteArray corpo = queueWriter::serializza(CListaSMS(), messaggi);
    return kAccoda + ' ' + QByteArray::number(scadenzaMs) + ' ' + QByteArray::number(corpo.size()) + '\n' +
           corpo;
}

// "AccodaMessaggi 5000 120" gives deadline 5000 and length 120. A doubled space makes a fourth,
// empty part and is refused. The length is bounded here, before the caller reads that many bytes;
// whether the deadline has passed is not judged.
std::optional<Testata> leggiTestata(QByteArrayView riga)
{
    const QList<QByteArray> parti = riga.trimmed().toByteArray().split(' ');
    if (parti.size() != 3 || parti[0] != kAccoda)
        return std::nullopt;
    bool ok1 = false, ok2 = false;
    const Testata t{parti[1].toLongLong(&ok1), parti[2].toLongLong(&ok2)};
    if (!ok1 || !ok2 || t.lunghezza < 0 || t.lunghezza > kMassimo)
        return std::nullopt;
    return t;
}

std::optional<std::vector<CSMS>> leggiMessaggi(const QByteArray& bytes)
{
    ArchiveReader in{QByteArrayView(bytes)};
    CListaSMS lista;
    if (!lista.Serialize(in))
        return std::nullopt;
    // Bytes left over after the list make the whole request invalid, as does a failed check for
    // the end.
    const auto fine = in.atEnd();
    if (!fine || !*fine)
        return std::nullopt;
    return std::vector<CSMS>(lista.begin(), lista.end());
}

Consegna consegna(const QString& cartellaDati, const std::vector<CSMS>& messaggi, int attesaMs)
{
    const qint64 scadenza = adessoMs() + attesaMs;
    const QByteArray richiesta = richiestaAccoda(messaggi, scadenza);
    // Never below 1, because Qt takes -1 as waiting without limit. With 300 ms left and a margin
    // of 5000 it gives 5300.
    const auto resta = [&](qint64 oltre) { return int(qMax<qint64>(1, scadenza + oltre - adessoMs())); };
    bool parlato = false; // the program answered once: from then on it is there
    for (;;) {
        QLocalSocket s;
        s.connectToServer(nome(cartellaDati));
        // A refused connection after an earlier answer means the program has gone away since, not
        // that none was there.
        if (!s.waitForConnected(resta(0))) {
            if (!parlato)
                return {Consegna::NessunProgramma, {}};
            return {Consegna::SenzaRisposta, {}};
        }
        // Comes before the first write, so that another user's listener receives nothing.
        if (!stessoUtente(s.socketDescriptor())) {
            return {Consegna::Rifiutati,
                    Testi::tr("il canale del programma appartiene a un altro utente: i messaggi non gli sono "
                              "stati consegnati")};
        }
        s.write(richiesta);
        // A write that stops short is not judged here; the wait for an answer follows in any case.
        while (s.bytesToWrite() > 0 && adessoMs() < scadenza + kMargineMs) {
            if (!s.waitForBytesWritten(resta(kMargineMs)))
                break;
        }
        while (!s.canReadLine() && adessoMs() < scadenza + kMargineMs) {
            if (!s.waitForReadyRead(resta(kMargineMs)))
                break;
        }
        if (!s.canReadLine())
            return {Consegna::SenzaRisposta, {}};
        const QByteArray riga = s.readLine(4096).trimmed();
        parlato = true;
        // Compared by its beginning, since a count follows the word.
        if (riga.startsWith(kAccodati))
            return {Consegna::Accodati, {}};
        if (riga.startsWith(kErrore + ' '))
            return {Consegna::Rifiutati, QString::fromUtf8(riga.mid(kErrore.size() + 1))};
        // Asks again only if the pause ends before the deadline: with 150 ms left, the 200 ms
        // pause is not begun.
        if (riga == kNonPronto && adessoMs() + kRipetiMs < scadenza) {
            s.disconnectFromServer();
            QThread::msleep(kRipetiMs);
            continue;
        }
        // kScaduto, a kNonPronto too late to repeat and unknown answers end here.
        return {Consegna::SenzaRisposta, {}};
    }
}

} // namespace instanceChannel
