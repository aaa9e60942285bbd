/*
 * Asks a server over HTTP whether a newer version exists and delivers the outcome as a signal. The
 * functions in the namespace prepare the address and the report text and interpret the reply; the
 * class runs the transfer on a detached thread. The worker turns the reply into an Esito and posts
 * it to the thread of the owning object. The two share only a small channel guarded by a mutex, so
 * the owner can be destroyed while a transfer is still running.
 */
#include "shell/ControlloVersione.h"

#include "records/Codec.h"
#include "shell/CPreferenze.h"

#include <QMetaObject>

#include <curl/curl.h>
#include <sys/statvfs.h>

#include <mutex>
#include <thread>

#ifndef BREVO_UPDATE_SERVER
#define BREVO_UPDATE_SERVER ""
#endif

namespace versione {

QByteArray senzaPunti()
{
    // replace() works in place, so it is given a copy.
    QByteArray v = kVersione;
    return v.replace('.', QByteArray());
}

// Gives 1 when an announcement is due, and uses up the caller's flag in doing so. At hm 1000 the
// result is 1; at 1001, with the flag clear, it is 0. A count of 0 also qualifies, and while hm
// stays on a multiple of 500 each call gives 1 again. With EnhancedSend set, the flag is left
// untouched.
quint32 primoCampo(const CPreferenze& preferenze, bool& segnalaNuovaVersione)
{
    if (preferenze.EnhancedSend != 0)
        return 0;
    if (preferenze.hm % 500 == 0)
        segnalaNuovaVersione = true;
    if (segnalaNuovaVersione) {
        segnalaNuovaVersione = false;
        return 1;
    }
    return 0;
}

// Four fields separated by spaces, the last two in hexadecimal without a prefix: seriale 255 and
// hm 500 become "ff" and "1f4".
QByteArray rapporto(quint32 primo, quint32 seriale, quint32 hm)
{
    return QByteArray::number(primo) + ' ' + senzaPunti() + ' ' + QByteArray::number(seriale, 16) + ' ' +
           QByteArray::number(hm, 16);
}

// The low 32 bits of the root file system's identifier, or 0 when it cannot be read.
quint32 serialeVolume()
{
    struct statvfs s
    {
    };
    if (::statvfs("/", &s) != 0)
        return 0;
    return quint32(s.f_fsid & 0xFFFFFFFFu);
}

// Only status 200 counts as a reply. An empty body with that status is a success with nothing to
// announce.
Esito interpreta(long status, const QByteArrayList& righe)
{
    Esito e;
    if (status != 200)
        return e;
    e.riuscito = true;
    if (righe.isEmpty())
        return e;
    // Byte-wise, as the server has always been read: a lone "1" is newer than 010400, 009999 is not.
    if (righe.first() > senzaPunti()) {
        QString testo;
        for (qsizetype i = 1; i < righe.size(); ++i)
            testo += codec::fromWin1252(righe[i]) + u'\n';
        e.annuncio = testo;
    }
    return e;
}

// The environment variable takes precedence and is used as a complete address. An empty result
// means there is nobody to ask, and avvia refuses it.
QString indirizzo()
{
    const QByteArray env = qgetenv("BREVOMATRIX_UPDATE_URL");
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    const QString host = QStringLiteral(BREVO_UPDATE_SERVER);
    if (host.isEmpty())
        return {};
    return QStringLiteral("http://%1:80/cgi-bin/Stats").arg(host);
}

} // namespace versione

namespace {

constexpr qsizetype kMassimoRisposta = 64 * 1024;

struct Risposta
{
    QByteArray corpo;
    bool tagliata = false; // more came than is read: the transfer was stopped there
};

size_t raccogli(char* data, size_t size, size_t count, void* user)
{
    auto* r = static_cast<Risposta*>(user);
    const size_t n = size * count;
    // An announcement is a few lines; of a server that sends more, the first 64 KB are read (the
    // version line among them) and the rest is not fetched.
    const qsizetype spazio = kMassimoRisposta - r->corpo.size();
    // With 60 KB held and a block of 8 KB, 4 KB are kept. Returning fewer bytes than were offered
    // makes libcurl stop with CURLE_WRITE_ERROR; tagliata lets esegui tell this stop from a real
    // failure.
    if (qsizetype(n) > spazio) {
        r->corpo.append(data, spazio);
        r->tagliata = true;
        return 0;
    }
    r->corpo.append(data, qsizetype(n));
    return n;
}

// "a\r\nb\n" becomes "a" and "b": the empty piece after the final newline is dropped. An empty
// body gives no lines, where split() would give one empty line.
QByteArrayList righe(const QByteArray& corpo)
{
    if (corpo.isEmpty())
        return {};
    QByteArrayList out = corpo.split('\n');
    if (corpo.endsWith('\n'))
        out.removeLast();
    for (QByteArray& r : out) {
        if (r.endsWith('\r'))
            r.chop(1);
    }
    return out;
}

} // namespace

// Held by both the object and its worker, so it lives as long as either. owner is null once the
// object is gone, and the worker must read it under the mutex.
struct CControlloVersione::Canale
{
    std::mutex mutex;
    CControlloVersione* owner = nullptr;
};

CControlloVersione::CControlloVersione(QObject* parent)
    : QObject(parent), m_canale(std::make_shared<Canale>())
{
    qRegisterMetaType<versione::Esito>();
    m_canale->owner = this;
}

// Does not wait for the transfer, only for a worker that is posting its result at this moment. A
// result already posted but not yet delivered is discarded by Qt together with its receiver.
CControlloVersione::~CControlloVersione()
{
    std::lock_guard lock(m_canale->mutex);
    m_canale->owner = nullptr;
}

// An object starts one transfer at most. True means only that the worker was started; the outcome
// comes through finito. An empty url does not use up the attempt.
bool CControlloVersione::avvia(const QString& url, const QByteArray& corpo)
{
    if (m_avviato || url.isEmpty())
        return false;
    m_avviato = true;
    curl_global_init(CURL_GLOBAL_DEFAULT); // on this thread, before the worker's first handle
    // Captures copies and the shared channel, not this, because the thread may outlive the object.
    std::thread([canale = m_canale, url, corpo] {
        const versione::Esito esito = esegui(url, corpo);
        // Held until the call is posted, so the destructor cannot finish between the check of
        // owner and its use.
        std::lock_guard lock(canale->mutex);
        if (canale->owner) {
            CControlloVersione* owner = canale->owner;
            QMetaObject::invokeMethod(
                owner, [owner, esito] { Q_EMIT owner->finito(esito); }, Qt::QueuedConnection);
        }
    }).detach();
    return true;
}

// Blocks until the transfer ends, so it belongs on the worker. libcurl does not copy the body,
// which must therefore stay alive until curl_easy_perform returns.
versione::Esito CControlloVersione::esegui(const QString& url, const QByteArray& corpo)
{
    CURL* h = curl_easy_init();
    if (!h)
        return {};
    const QByteArray u = url.toUtf8();
    const QByteArray agente = versione::kAgente.toLatin1();
    Risposta risposta;
    curl_slist* intestazioni = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    curl_easy_setopt(h, CURLOPT_URL, u.constData());
    curl_easy_setopt(h, CURLOPT_USERAGENT, agente.constData());
    // Keeps libcurl from using signals for its timeouts, which does not work with several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // The address can come from the environment; other schemes, such as file, are refused.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, corpo.constData());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, long(corpo.size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, intestazioni);
    // A silent server must not keep a thread alive until the program ends.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, raccogli);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &risposta);
    const CURLcode rc = curl_easy_perform(h);
    // Stopped by us after 64 KB: the status and the lines read so far are the reply.
    const bool letta = rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && risposta.tagliata);
    long status = 0;
    if (letta)
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(intestazioni);
    curl_easy_cleanup(h);
    if (!letta)
        return {};
    if (risposta.tagliata) {
        // The line cut in the middle is not shown.
        const qsizetype fine = risposta.corpo.lastIndexOf('\n');
        // "1\nabc\nde" is cut to "1\nabc\n". Without any newline the single partial line is kept.
        risposta.corpo.truncate(fine < 0 ? risposta.corpo.size() : fine + 1);
    }
    return versione::interpreta(status, righe(risposta.corpo));
}
