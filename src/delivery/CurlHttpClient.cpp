#include "delivery/CurlHttpClient.h"

#include "delivery/CurlLibrary.h"

#include <QCoreApplication>
#include <mutex>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(CurlHttpClient)
};
} // namespace

namespace {

// A gateway that sends megabytes without a line feed must not make us hold them all: such a line is
// handed on in pieces of this size (a success text is never looked for across lines anyway).
constexpr qsizetype kMaxLine = 1 << 20;

struct Reading
{
    const HttpClient::LineSink* sink = nullptr;
    const CurlLibrary* curl = nullptr;
    CURL* handle = nullptr;
    QByteArray pending;
    curl_off_t received = 0;
    bool stopped = false;

    bool emit(const QByteArray& line)
    {
        if (!(*sink)(line))
            stopped = true;
        return !stopped;
    }

    bool feed(const char* data, size_t size)
    {
        const char* p = data;
        const char* end = data + size;
        while (p < end) {
            const char* lf = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
            const char* stop = lf ? lf : end;
            pending.append(p, stop - p);
            if (lf) {
                if (!emit(pending))
                    return false;
                pending.clear();
                p = lf + 1;
            } else {
                p = end;
            }
            while (pending.size() >= kMaxLine) {
                const QByteArray piece = pending.left(kMaxLine);
                pending.remove(0, kMaxLine);
                if (!emit(piece))
                    return false;
            }
        }
        return true;
    }

    // A reply whose last line has no line feed still has that line.
    void finish()
    {
        if (!stopped && !pending.isEmpty())
            emit(pending);
        pending.clear();
    }
};

size_t onData(char* data, size_t size, size_t count, void* user)
{
    auto* r = static_cast<Reading*>(user);
    const size_t bytes = size * count;
    r->received += curl_off_t(bytes);
    if (r->stopped || r->feed(data, bytes))
        return bytes;
    // The reader has what it wanted. When these bytes complete a reply of known length, nothing is
    // left to read and the connection stays usable for the next part; otherwise a short count makes
    // libcurl stop the transfer, and the rest of the reply is never read.
    curl_off_t length = -1;
    r->curl->easy_getinfo(r->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length >= 0 && r->received >= length ? bytes : 0;
}

CURL* handle(void* h)
{
    return static_cast<CURL*>(h);
}

} // namespace

CurlHttpClient::CurlHttpClient() : CurlHttpClient(Limits{}) {}

CurlHttpClient::CurlHttpClient(Limits limits) : CurlHttpClient(limits, &CurlLibrary::system) {}

CurlHttpClient::CurlHttpClient(Limits limits, const CurlLibrary& (*library)())
    : m_limits(limits), m_library(library)
{
}

CurlHttpClient::~CurlHttpClient()
{
    close();
}

bool CurlHttpClient::open()
{
    std::lock_guard lock(m_mutex);
    if (m_handle)
        return true;
    const CurlLibrary& curl = m_library();
    if (!curl.isLoaded()) {
        m_unavailable = curl.error();
        return false;
    }
    m_curl = &curl;
    CURL* h = curl.easy_init();
    CURLM* multi = curl.multi_init();
    if (!h || !multi) {
        if (h)
            curl.easy_cleanup(h);
        if (multi)
            curl.multi_cleanup(multi);
        m_unavailable = Testi::tr("libcurl non ha potuto creare una sessione.");
        return false;
    }
    m_unavailable.clear();
    m_handle = h;
    m_multi = multi;
    m_curl->easy_setopt(h, CURLOPT_USERAGENT, m_userAgent.constData());
    m_curl->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Only web gateways: a rendered address can never make us read a local file or speak another
    // protocol, not even through a redirect.
    m_curl->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    m_curl->easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    m_curl->easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    m_curl->easy_setopt(h, CURLOPT_MAXREDIRS, m_limits.maxRedirects);
    m_curl->easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, m_limits.connectTimeoutMs);
    m_curl->easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, m_limits.lowSpeedBytesPerSecond);
    m_curl->easy_setopt(h, CURLOPT_LOW_SPEED_TIME, m_limits.lowSpeedSeconds);
    m_curl->easy_setopt(h, CURLOPT_TIMEOUT_MS, m_limits.totalTimeoutMs);
    m_curl->easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    m_curl->easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    char* builtIn = nullptr;
    if (m_curl->easy_getinfo(h, CURLINFO_CAINFO, &builtIn) == CURLE_OK && builtIn)
        m_defaultCaFile = builtIn;
    if (!m_caFile.isEmpty())
        m_curl->easy_setopt(h, CURLOPT_CAINFO, m_caFile.constData());
    m_curl->easy_setopt(h, CURLOPT_WRITEFUNCTION, &onData);
    // No proxy option is set: libcurl then follows the usual proxy variables of the environment
    // (http_proxy, https_proxy, all_proxy, no_proxy), which is how the system's proxy is configured.
    return true;
}

bool CurlHttpClient::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_handle != nullptr;
}

void CurlHttpClient::close()
{
    std::lock_guard lock(m_mutex);
    // The connections live in the multi handle's cache: the easy handle goes first.
    if (m_handle)
        m_curl->easy_cleanup(handle(m_handle));
    if (m_multi)
        m_curl->multi_cleanup(static_cast<CURLM*>(m_multi));
    m_handle = nullptr;
    m_multi = nullptr;
}

void CurlHttpClient::setCaFile(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_caFile = path.toLocal8Bit();
    if (m_handle && !m_caFile.isEmpty())
        m_curl->easy_setopt(handle(m_handle), CURLOPT_CAINFO, m_caFile.constData());
}

void CurlHttpClient::setUserAgent(const QByteArray& agent)
{
    std::lock_guard lock(m_mutex);
    m_userAgent = agent.isEmpty() ? QByteArray(kUserAgent) : agent;
    if (m_handle)
        m_curl->easy_setopt(handle(m_handle), CURLOPT_USERAGENT, m_userAgent.constData());
}

QString CurlHttpClient::unavailableReason() const
{
    std::lock_guard lock(m_mutex);
    return m_unavailable;
}

QByteArray CurlHttpClient::escapeUrl(const QByteArray& url)
{
    static const char hex[] = "0123456789ABCDEF";
    const auto escaped = [](unsigned char b) { return b <= 0x20 || b >= 0x7F; };
    qsizetype extra = 0;
    for (const char ch : url)
        extra += escaped(static_cast<unsigned char>(ch)) ? 2 : 0;
    if (extra == 0)
        return url; // the usual case: a rendered URL is escaped already, and shared as it is
    // Sized once and written in place: this runs for every part sent.
    QByteArray out(url.size() + extra, Qt::Uninitialized);
    char* o = out.data();
    for (const char ch : url) {
        const auto b = static_cast<unsigned char>(ch);
        if (escaped(b)) {
            *o++ = '%';
            *o++ = hex[b >> 4];
            *o++ = hex[b & 0xF];
        } else {
            *o++ = ch;
        }
    }
    return out;
}

QByteArray CurlHttpClient::postUrl(const PostRequest& request)
{
    QByteArray url = request.tls ? "https://" : "http://";
    // A bare IPv6 address needs its brackets in a URL.
    if (request.host.contains(':') && !request.host.startsWith('['))
        url += '[' + request.host + ']';
    else
        url += request.host;
    if (request.port != (request.tls ? 443 : 80))
        url += ':' + QByteArray::number(request.port);
    if (!request.path.startsWith('/'))
        url += '/';
    url += request.path;
    return url;
}

bool CurlHttpClient::isCannotConnect(int curlCode)
{
    switch (curlCode) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return true;
    default:
        return false;
    }
}

namespace {

// The gateway's headers as libcurl takes them; a CR, LF or NUL that got this far is dropped, so no
// value can end its header and start another.
curl_slist* appendHeaders(const CurlLibrary& curl, curl_slist* list, const QList<QByteArray>& headers)
{
    for (QByteArray line : headers) {
        line.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });
        list = curl.slist_append(list, line.constData());
    }
    return list;
}

bool hasHeader(const QList<QByteArray>& headers, const char* name)
{
    const qsizetype n = qsizetype(qstrlen(name));
    for (const QByteArray& h : headers) {
        if (h.size() > n && h[n] == ':' && qstrnicmp(h.constData(), name, n) == 0)
            return true;
    }
    return false;
}

} // namespace

void CurlHttpClient::useCaFile(const QByteArray& caFile)
{
    // A provider's own authority replaces the session's for its requests only; verification stays on.
    CURL* h = handle(m_handle);
    const QByteArray& file = !caFile.isEmpty() ? caFile : !m_caFile.isEmpty() ? m_caFile : m_defaultCaFile;
    m_curl->easy_setopt(h, CURLOPT_CAINFO, file.isEmpty() ? nullptr : file.constData());
}

HttpClient::Result CurlHttpClient::get(const QByteArray& url, const LineSink& sink, const Extras& extras)
{
    std::lock_guard lock(m_mutex);
    if (!m_handle)
        return notOpen();
    CURL* h = handle(m_handle);
    const QByteArray escaped = escapeUrl(url);
    curl_slist* headers = appendHeaders(*m_curl, nullptr, extras.headers);
    m_curl->easy_setopt(h, CURLOPT_URL, escaped.constData());
    m_curl->easy_setopt(h, CURLOPT_HTTPGET, 1L);
    m_curl->easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    m_curl->easy_setopt(h, CURLOPT_REFERER, nullptr);
    useCaFile(extras.caFile);
    Result result = perform(sink);
    m_curl->easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    useCaFile({});
    m_curl->slist_free_all(headers);
    return result;
}

HttpClient::Result CurlHttpClient::post(const PostRequest& request, const LineSink& sink,
                                        const Extras& extras)
{
    std::lock_guard lock(m_mutex);
    if (!m_handle)
        return notOpen();
    CURL* h = handle(m_handle);
    const QByteArray url = escapeUrl(postUrl(request));
    // A referrer is one header value: a stray CR or LF in it must not start a header of its own.
    QByteArray referrer = request.referrer;
    referrer.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });

    struct curl_slist* headers = nullptr;
    if (!hasHeader(extras.headers, "Content-Type"))
        headers = m_curl->slist_append(headers, ("Content-Type: " + extras.contentType).constData());
    // Form handlers of small gateways do not answer "100 Continue": send the body at once.
    headers = m_curl->slist_append(headers, "Expect:");
    headers = appendHeaders(*m_curl, headers, extras.headers);
    m_curl->easy_setopt(h, CURLOPT_URL, url.constData());
    m_curl->easy_setopt(h, CURLOPT_POST, 1L);
    m_curl->easy_setopt(h, CURLOPT_POSTFIELDS, request.body.constData());
    m_curl->easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    m_curl->easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    m_curl->easy_setopt(h, CURLOPT_REFERER, referrer.isEmpty() ? nullptr : referrer.constData());
    useCaFile(extras.caFile);
    Result result = perform(sink);
    useCaFile({});
    // The handle must not keep pointers into this request's buffers.
    m_curl->easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    m_curl->easy_setopt(h, CURLOPT_REFERER, nullptr);
    m_curl->easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
    m_curl->easy_setopt(h, CURLOPT_HTTPGET, 1L);
    m_curl->slist_free_all(headers);
    return result;
}

HttpClient::Error CurlHttpClient::notOpen() const
{
    return Error{CURLE_FAILED_INIT, false,
                 m_unavailable.isEmpty() ? Testi::tr("sessione HTTP non aperta") : m_unavailable};
}

HttpClient::Result CurlHttpClient::perform(const LineSink& sink)
{
    m_status = 0;
    const auto interrupted = [] {
        return Error{CURLE_ABORTED_BY_CALLBACK, false, Testi::tr("Invio interrotto"), true};
    };
    if (m_interrotto)
        return interrupted(); // nothing goes out once the program is asked to stop

    CURL* h = handle(m_handle);
    auto* multi = static_cast<CURLM*>(m_multi);
    Reading reading;
    reading.sink = &sink;
    reading.curl = m_curl;
    reading.handle = h;
    char detail[CURL_ERROR_SIZE] = {};
    m_curl->easy_setopt(h, CURLOPT_WRITEDATA, &reading);
    m_curl->easy_setopt(h, CURLOPT_ERRORBUFFER, detail);

    // The multi interface instead of curl_easy_perform: the wait for the gateway is cut into short
    // slices, between which a stop request is seen, whatever the gateway does meanwhile.
    CURLcode rc = CURLE_OK;
    bool stopped = false;
    if (m_curl->multi_add_handle(multi, h) != CURLM_OK) {
        rc = CURLE_FAILED_INIT;
    } else {
        for (;;) {
            int running = 0;
            if (m_curl->multi_perform(multi, &running) != CURLM_OK) {
                rc = CURLE_FAILED_INIT;
                break;
            }
            if (running == 0) {
                int queued = 0;
                while (CURLMsg* msg = m_curl->multi_info_read(multi, &queued)) {
                    if (msg->msg == CURLMSG_DONE && msg->easy_handle == h)
                        rc = msg->data.result;
                }
                break;
            }
            if (m_interrotto) {
                stopped = true;
                break;
            }
            if (m_curl->multi_poll(multi, nullptr, 0, kControlloInterruzioneMs, nullptr) != CURLM_OK) {
                rc = CURLE_FAILED_INIT;
                break;
            }
        }
        // Taken out in the middle of a transfer, the handle's connection is closed, not reused.
        m_curl->multi_remove_handle(multi, h);
    }
    long status = 0;
    m_curl->easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    m_status = int(status);
    m_curl->easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    m_curl->easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
    if (stopped)
        return interrupted();
    if (rc == CURLE_WRITE_ERROR && reading.stopped)
        return std::nullopt; // we stopped reading on purpose
    if (rc != CURLE_OK) {
        const QString text =
            detail[0] ? QString::fromLocal8Bit(detail) : QString::fromUtf8(m_curl->easy_strerror(rc));
        return Error{int(rc), isCannotConnect(rc), text};
    }
    reading.finish();
    return std::nullopt;
}
