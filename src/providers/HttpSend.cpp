#include "providers/CHttpProvider.h"
#include "providers/HttpClient.h"
#include "providers/PartLoop.h"
#include "records/CSMS.h"
#include "records/Codec.h"
#include "records/Prompter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <mutex>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(HttpSend)
};
} // namespace

namespace {

std::mutex g_clientMutex;
std::shared_ptr<HttpClient> g_client;

// The system's millisecond tick, as a 32-bit count that wraps like the tick it stands for.
quint32 tickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return quint32(quint64(ts.tv_sec) * 1000u + quint64(ts.tv_nsec) / 1'000'000u);
}

// The provider name goes into a file name in the shared temporary folder: only letters, digits, "-"
// and "_" survive, so no name can climb out of it or name a device.
QByteArray safeFileName(const QByteArray& name)
{
    QByteArray out = name;
    for (char& c : out) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_';
        if (!keep)
            c = '_';
    }
    return out;
}

// The reply of one part, line by line, as sent in debug mode. The file is made when the reply is
// read; one that cannot be made only costs the dump, the reply is still judged.
class DebugDump
{
public:
    explicit DebugDump(const QByteArray& provider) : m_provider(provider) {}
    ~DebugDump()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DebugDump(const DebugDump&) = delete;
    DebugDump& operator=(const DebugDump&) = delete;

    void open()
    {
        if (m_opened)
            return;
        m_opened = true;
        const QString path = QDir(QDir::tempPath())
                                 .filePath(QString::fromLatin1(safeFileName(m_provider)) +
                                           QString::number(tickCount()) + QStringLiteral(".html"));
        // The temporary folder is shared: never follow a link someone planted there, and keep the
        // reply (it may carry the user's data) to ourselves.
        m_fd = ::open(QFile::encodeName(path).constData(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    }

    void write(const QByteArray& line)
    {
        open();
        if (m_fd < 0)
            return;
        const QByteArray data = line + '\n';
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(m_fd, data.constData() + done, size_t(data.size() - done));
            if (n <= 0)
                return;
            done += n;
        }
    }

private:
    QByteArray m_provider;
    bool m_opened = false;
    int m_fd = -1;
};

void report(Prompter* p, const QString& text)
{
    if (p)
        p->tell(text, QStringLiteral("Errore"), Prompter::Icon::Stop);
    else
        qWarning().noquote() << "Errore:" << text;
}

} // namespace

void setHttpClient(std::shared_ptr<HttpClient> client)
{
    std::lock_guard lock(g_clientMutex);
    g_client = std::move(client);
}

std::shared_ptr<HttpClient> httpClient()
{
    std::lock_guard lock(g_clientMutex);
    return g_client;
}

int CHttpProvider::Connect()
{
    const std::shared_ptr<HttpClient> client = httpClient();
    return client && client->open() ? 1 : 0;
}

int CHttpProvider::Disconnect()
{
    if (const std::shared_ptr<HttpClient> client = httpClient())
        client->close();
    return 0;
}

namespace {

// The pause between parts, cut short when the run is asked to stop. True when it ran its course.
bool pausa(const HttpClient& client, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (client.interrotto())
            return false;
        QThread::msleep(ulong(std::clamp<qint64>(deadline.remainingTime(), 1, 50)));
    }
    return !client.interrotto();
}

} // namespace

int CHttpProvider::Send(CSMS& message, bool silent, bool debug)
{
    motivoFallimento.clear();
    tipoFallimento = TipoFallimento::Rifiuto;
    if (mode != 1 && mode != 3) {
        motivoFallimento = Testi::tr("Il gestore ha una modalità di invio sconosciuta (%1).").arg(mode);
        return 0;
    }
    const std::shared_ptr<HttpClient> client = httpClient();
    if (!client || (!client->isOpen() && !Connect())) {
        motivoFallimento = Testi::tr("Non è possibile aprire una sessione HTTP.");
        if (const QString why = client ? client->unavailableReason() : QString(); !why.isEmpty())
            motivoFallimento += u' ' + why;
        return 0;
    }

    const int n = CountParts(message);
    const std::vector<DeliveryPart> parts = DeliveryParts(message);
    // Every part is found before the first goes out: a text that cannot be sent whole is not
    // sent at all, rather than cut short and called delivered.
    const int covered = parts.empty() ? 0 : parts.back().range.end + 1;
    if ((parts.empty() && !message.testo.isEmpty()) || restaDaInviare(message, covered)) {
        const int k = int(parts.size()) + 1;
        motivoFallimento = motivoSenzaParte(message, covered, k, int(subjectOfPart(message, n, k).size()));
        return 0;
    }

    const size_t prima = primaParte > 1 && partiAttese == int(parts.size()) ? size_t(primaParte - 1) : 0;
    for (size_t i = prima; i < parts.size(); ++i) {
        const DeliveryPart& part = parts[i];
        const QString which =
            parts.size() > 1 ? Testi::tr("Parte %1 di %2: ").arg(i + 1).arg(parts.size()) : QString();
        if (parteTrattenuta(which))
            return 0;
        std::optional<DebugDump> dump;
        if (debug)
            dump.emplace(message.provider);
        // The success text, the status and the JSON member all must hold when given. Without a
        // status list or a JSON member the text is what proves delivery, even an empty one.
        const bool textRequired = !okString.isEmpty() || (okStatus.isEmpty() && okJsonPath.isEmpty());
        bool textFound = !textRequired;
        const bool wholeReply = debug || !okJsonPath.isEmpty();
        QByteArray reply; // kept only for a JSON member, and only so much of it
        constexpr qsizetype kMaxJsonReply = 1 << 20;
        bool replyTooLong = false;
        const HttpClient::LineSink sink = [&](const QByteArray& line) {
            if (debug)
                dump->write(line);
            if (!okJsonPath.isEmpty()) {
                if (reply.size() + line.size() + 1 > kMaxJsonReply)
                    replyTooLong = true;
                else
                    reply += line + '\n';
            }
            // Without a success text nothing could ever prove delivery: the reply is not read. In
            // debug mode every line is dumped, and an empty success text is in every line.
            if (textRequired && okString.isEmpty() && !debug)
                return false;
            if (!textFound && line.contains(okString))
                textFound = true;
            if (wholeReply)
                return !replyTooLong;
            return !textFound; // once it is found, the rest of the reply does not matter
        };

        const QList<Header> partHeaders = part.headers;
        HttpClient::Extras extras;
        for (const Header& h : partHeaders)
            extras.headers.append(h.line);
        extras.caFile = caFile;
        HttpClient::Result failed;
        if (mode == 1) {
            failed = client->get(part.request, sink, extras);
        } else {
            if (jsonBody)
                extras.contentType = "application/json";
            failed = client->post({address, port, page, reference, part.request, tls}, sink, extras);
        }
        if (failed) {
            if (!silent && !failed->interrupted) {
                report(prompter, mode == 3 && failed->cannotConnect
                                     ? Testi::tr("Impossibile stabilire una connessione")
                                     : failed->text);
            }
            motivoFallimento = which + (failed->interrupted ? Testi::tr("Invio interrotto.") : failed->text);
            if (!failed->interrupted)
                tipoFallimento = TipoFallimento::Trasporto;
            return 0;
        }
        if (dump)
            dump->open(); // a reply without a single line still leaves its (empty) dump
        // A gateway that answers with an error status has not taken the part, whatever its page
        // says: some echo the submitted form, success text included, on their error pages.
        const int status = client->lastStatus();
        if (!statusAccepted(status)) {
            motivoFallimento = which + Testi::tr("Il gestore ha risposto con lo stato HTTP %1.").arg(status);
            // A server error is the gateway's trouble of the moment; a 4xx is its answer.
            if (status >= 500)
                tipoFallimento = TipoFallimento::Trasporto;
            return 0;
        }
        if (!textFound) {
            motivoFallimento = which + (okString.isEmpty() && !debug
                                            ? Testi::tr("Il gestore non ha un testo di conferma "
                                                        "(#okstring): la consegna non si può verificare.")
                                            : Testi::tr("La risposta del gestore non contiene il testo "
                                                        "di conferma \"%1\".")
                                                  .arg(codec::fromWin1252(okString)));
            return 0;
        }
        if (replyTooLong || !jsonAccepted(reply)) {
            motivoFallimento =
                which + Testi::tr("La risposta del gestore non contiene %1 = \"%2\".")
                            .arg(codec::fromWin1252(okJsonPath), codec::fromWin1252(okJsonValue));
            return 0;
        }
        if (parteConsegnata)
            parteConsegnata(int(i + 1), int(parts.size()));
        // Gateways that throttle want a pause after every part, the last one included. A stop asked
        // for during the pause leaves the rest of the message unsent; after the last part, it is all
        // out already.
        if (n > 1 && delay > 0 && !pausa(*client, delay) && i + 1 < parts.size()) {
            motivoFallimento =
                Testi::tr("Invio interrotto dopo la parte %1 di %2.").arg(i + 1).arg(parts.size());
            return 0;
        }
    }
    tipoFallimento = TipoFallimento::Nessuno;
    return 1;
}
