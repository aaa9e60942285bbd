/*
 * Starts the server process, learns its port from a file the server writes, and later reads its
 * counters over HTTP with libcurl. stats() uses the port that start() stored, so start() must have
 * succeeded first.
 */
#include "InstantServer.h"

#include <QFile>
#include <QRegularExpression>

#include <curl/curl.h>

namespace {

size_t collect(char* data, size_t size, size_t n, void* user)
{
    static_cast<QByteArray*>(user)->append(data, qsizetype(size * n));
    return size * n;
}

} // namespace

bool InstantServer::start(const QString& dir)
{
    const QString ready = dir + QStringLiteral("/instant.port");
    // A port file left by an earlier run would be taken at once for the new server's.
    QFile::remove(ready);
    if (!m_peer.start(QStringLiteral(BREVO_INSTANT_SERVER), {QStringLiteral("--ready"), ready}, dir,
                      dir + QStringLiteral("/instant.out")))
        return false;
    m_port = peers::waitForFile(ready).trimmed().toInt();
    return m_port > 0;
}

InstantServer::Stats InstantServer::stats() const
{
    QByteArray out;
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(m_port) + "/__stats";
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // An empty proxy string makes libcurl ignore the proxy variables of the environment.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 2000L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &out);
    curl_easy_perform(h);
    curl_easy_cleanup(h);
    static const QRegularExpression re(QStringLiteral("requests=(\\d+) connections=(\\d+)"));
    const auto m = re.match(QString::fromLatin1(out));
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toLongLong(), m.captured(2).toLongLong()};
}
