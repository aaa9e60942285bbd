/*
 * Gives a data folder its socket name, identifies the peer's user, and builds and parses the
 * request that carries messages across. Both ends must get the same name from the same folder, so
 * they share nome(). What richiestaAccoda writes, leggiTestata and leggiMessaggi take apart, so a
 * change to the format has to be made on both sides. The exchange itself runs in a module loaded
 * on demand.
 */
#include "shell/InstanceChannel.h"

#include "records/Archive.h"
#include "records/CListaSMS.h"
#include "records/QueueWriter.h"
#include "records/RuntimeModule.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <ctime>
#include <sys/socket.h>

namespace instanceChannel {

namespace {

const QString kClientModule = QStringLiteral("brevomatrix-channel.so");

} // namespace

QString nome(const QString& cartellaDati)
{
    // Links and relative spellings of one folder give one path, hence one socket; the result is
    // empty for a folder that does not exist.
    QString percorso = QFileInfo(cartellaDati).canonicalFilePath();
    if (percorso.isEmpty())
        percorso = QDir(cartellaDati).absolutePath();
    // A fixed 24 hex digits, however long the path: the system limits a socket path's length.
    const QByteArray h =
        QCryptographicHash::hash(percorso.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("brevomatrix-%1-%2").arg(::getuid()).arg(QString::fromLatin1(h));
}

std::optional<uid_t> utentePari(qintptr descrittore)
{
    ucred c{};
    socklen_t n = sizeof c;
    // None compares unequal to every uid, so stessoUtente turns an unknown peer away.
    if (descrittore < 0 || ::getsockopt(int(descrittore), SOL_SOCKET, SO_PEERCRED, &c, &n) != 0 ||
        n != sizeof c)
        return std::nullopt;
    return c.uid;
}

qint64 adessoMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    // 12 s and 345,678,901 ns give 12345.
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

QByteArray richiestaAccoda(const std::vector<CSMS>& messaggi, qint64 scadenzaMs)
{
    const QByteArray corpo = queueWriter::serializza(CListaSMS(), messaggi);
    return kAccoda + ' ' + QByteArray::number(scadenzaMs) + ' ' + QByteArray::number(corpo.size()) + '\n' +
           corpo;
}

std::optional<Testata> leggiTestata(QByteArrayView riga)
{
    // A doubled space makes an empty fourth part, and the line is refused.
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
    // Bytes left after the last record refuse the whole request.
    const auto fine = in.atEnd();
    if (!fine || !*fine)
        return std::nullopt;
    return std::vector<CSMS>(lista.begin(), lista.end());
}

Consegna consegna(const QString& cartellaDati, const std::vector<CSMS>& messaggi, int attesaMs)
{
    QString why;
    // InstanceClient.cpp, the one user of QtNetwork in the tool: in a module of its own.
    const auto handOver = runtimeModule::function<Consegna(const QString&, const std::vector<CSMS>&, int)>(
        runtimeModule::path(kClientModule), "brevo_instance_consegna", &why);
    if (!handOver)
        return {Consegna::Rifiutati, why};
    return handOver(cartellaDati, messaggi, attesaMs);
}

} // namespace instanceChannel
