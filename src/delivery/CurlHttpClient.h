#pragma once

#include "providers/HttpClient.h"

#include <QString>

#include <atomic>
#include <mutex>

class CurlLibrary;

// The gateway session over libcurl. One easy handle lives as long as the session, so that parts and
// messages to the same gateway reuse one connection; only the delivery worker uses it, one request
// at a time (a lock makes a stray second caller wait instead of corrupting the handle).
class CurlHttpClient : public HttpClient
{
public:
    // libcurl waits for ever by default; a silent gateway must not hold the queue, so every request
    // has finite limits. Tests shorten them.
    struct Limits
    {
        long connectTimeoutMs = 60'000;
        long lowSpeedBytesPerSecond = 1; // below this ...
        long lowSpeedSeconds = 30;       // ... for this long fails the request
        long maxRedirects = 10;
        // One request's whole exchange, redirects included: a gateway that drips a few bytes a
        // second keeps above any speed limit, but not past this.
        long totalTimeoutMs = 180'000;
    };

    static constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 5.0; Windows 98; DigExt)";

    CurlHttpClient();
    explicit CurlHttpClient(Limits limits);
    // libcurl comes from the function given, called at the first open() (CurlLibrary::system(), the
    // process's libcurl, unless a test wants another); until then the session costs nothing.
    CurlHttpClient(Limits limits, const CurlLibrary& (*library)());
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    bool open() override;
    bool isOpen() const override;
    void close() override;
    Result get(const QByteArray& url, const LineSink& sink, const Extras& extras = {}) override;
    Result post(const PostRequest& request, const LineSink& sink, const Extras& extras = {}) override;
    int lastStatus() const override { return m_status.load(); }
    void interrompi() override { m_interrotto = true; }
    void riprendi() override { m_interrotto = false; }
    bool interrotto() const override { return m_interrotto.load(); }
    QString unavailableReason() const override;

    // How often a request in progress looks for interrompi(), at the latest.
    static constexpr int kControlloInterruzioneMs = 100;

    // A CA bundle to trust instead of the system's store (a test's own CA). Empty: the system store.
    void setCaFile(const QString& path);
    // The User-Agent of every request; empty: kUserAgent, the one gateways have always seen.
    void setUserAgent(const QByteArray& agent);

    // Escapes the bytes that cannot stand in a URL: space, control bytes and 0x7F-0xFF. Every other
    // byte stays as rendered, "%", "&", "=", "+" and "#" included.
    static QByteArray escapeUrl(const QByteArray& url);
    // "http[s]://host[:port]/path" for a POST; the port only when it is not the scheme's default.
    static QByteArray postUrl(const PostRequest& request);
    // The "could not reach the server" class of libcurl's codes.
    static bool isCannotConnect(int curlCode);

private:
    Result perform(const LineSink& sink);
    Error notOpen() const;
    void useCaFile(const QByteArray& caFile);

    Limits m_limits;
    const CurlLibrary& (*m_library)();
    const CurlLibrary* m_curl = nullptr; // from the first open() on
    QString m_unavailable;               // why the last open() failed
    QByteArray m_caFile;
    QByteArray m_userAgent = kUserAgent;
    QByteArray m_defaultCaFile; // libcurl's own, to go back to after a provider's
    void* m_handle = nullptr;   // CURL*
    void* m_multi = nullptr;    // CURLM*: drives m_handle, so that a request can be given up at once
    mutable std::mutex m_mutex;
    std::atomic<int> m_status{0};
    std::atomic<bool> m_interrotto{false};
};
