// 2,000 one-part messages to a local Kannel through CHttpProvider::Send, against a raw libcurl loop
// sending the same 2,000 requests over one keep-alive connection in the same run. Prints the
// throughput of Send as a ratio to the raw loop (goal: at least 0.8).
#include "Peers.h"
#include "delivery/CurlHttpClient.h"
#include "providers/CHttpProvider.h"
#include "records/CSMS.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kMessages = 2000;
constexpr int kRounds = 3;

struct Found
{
    QByteArray buffer;
    bool ok = false;
};

size_t onData(char* data, size_t size, size_t n, void* user)
{
    auto* f = static_cast<Found*>(user);
    f->buffer.append(data, qsizetype(size * n));
    if (f->buffer.contains("Accepted for delivery"))
        f->ok = true;
    return size * n;
}

CSMS message(int i)
{
    CSMS m;
    m.destinatario.prefissoOp = "347";
    m.destinatario.numero = "1234567";
    m.nomeMittente = "Bench";
    m.login = peers::Kannel::kUser;
    m.password = peers::Kannel::kPassword;
    m.testo = "messaggio numero " + QByteArray::number(i) + " con un po' di testo \xE8";
    m.provider = "Kannel";
    return m;
}

// The baseline: the same URLs, one easy handle, nothing else.
double rawLoop(const QList<QByteArray>& urls, int* failures)
{
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onData);
    QElapsedTimer t;
    t.start();
    for (const QByteArray& url : urls) {
        Found f;
        curl_easy_setopt(h, CURLOPT_URL, url.constData());
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &f);
        if (curl_easy_perform(h) != CURLE_OK || !f.ok)
            ++*failures;
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    curl_easy_cleanup(h);
    return ms;
}

double viaSend(CHttpProvider& provider, QList<CSMS>& messages, int* failures)
{
    QElapsedTimer t;
    t.start();
    for (CSMS& m : messages) {
        if (!provider.Send(m, true, false))
            ++*failures;
    }
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(v);
    QTemporaryDir dir;
    peers::Kannel kannel;
    if (!kannel.start(dir.path())) {
        std::fprintf(stderr, "bench_delivery: Kannel did not come up\n");
        return 1;
    }

    CHttpProvider provider = kannel.provider();

    QList<CSMS> messages;
    QList<QByteArray> urls;
    for (int i = 0; i < kMessages; ++i) {
        messages << message(i);
        urls << CurlHttpClient::escapeUrl(provider.DeliveryParts(messages.last()).front().request);
    }

    setHttpClient(std::make_shared<CurlHttpClient>());
    int rawFailures = 0, sendFailures = 0;
    double rawBest = 1e300, sendBest = 1e300;
    // Alternate the two, best of several rounds each, so that a hiccup of the machine or of Kannel
    // weighs on neither side alone.
    for (int round = 0; round < kRounds; ++round) {
        rawBest = std::min(rawBest, rawLoop(urls, &rawFailures));
        sendBest = std::min(sendBest, viaSend(provider, messages, &sendFailures));
    }
    setHttpClient(nullptr);
    kannel.stop();

    const double ratio = rawBest / sendBest;
    std::printf("bench_delivery: %d one-part messages to local Kannel, best of %d rounds\n", kMessages,
                kRounds);
    std::printf("  raw libcurl keep-alive loop: %8.1f ms  (%6.0f req/s)\n", rawBest,
                kMessages * 1000.0 / rawBest);
    std::printf("  CHttpProvider::Send:         %8.1f ms  (%6.0f req/s)\n", sendBest,
                kMessages * 1000.0 / sendBest);
    std::printf("  throughput ratio Send / raw: %.2fx (goal >= 0.80x)\n", ratio);
    if (rawFailures || sendFailures) {
        std::printf("  failures: raw %d, Send %d\n", rawFailures, sendFailures);
        return 1;
    }
    return 0;
}
