// 2,000 one-part messages through CHttpProvider::Send, against a raw libcurl loop sending the same
// 2,000 requests over one keep-alive connection in the same run, to a gateway that answers at once
// (bench_instant_server): prints the throughput of Send as a ratio to the raw loop (goal: at least
// 0.9). Then the same to the local Kannel, the check with a real gateway, whose SMS centre must get
// every message.
#include "InstantServer.h"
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
#include <vector>

namespace {

constexpr int kMessages = 2000;
constexpr int kRounds = 15;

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
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L); // as CurlHttpClient: no signal handler set per request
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

// The provider Kannel's sendsms would be, pointed at another port.
CHttpProvider kannelLike(int port)
{
    CHttpProvider p = peers::Kannel().provider();
    p.port = port;
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(v);
    QTemporaryDir dir;
    setHttpClient(std::make_shared<CurlHttpClient>());
    bool ok = true;
    // The two alternate; the ratio is the median of each round's pair, run one right after the other:
    // the load of a shared machine changes from one second to the next, and the best time of each
    // side alone may come from different moments.
    const auto measure = [&ok](const char* peer, CHttpProvider& provider, int rounds) {
        QList<CSMS> messages;
        QList<QByteArray> urls;
        for (int i = 0; i < kMessages; ++i) {
            messages << message(i);
            urls << CurlHttpClient::escapeUrl(provider.DeliveryParts(messages.last()).front().request);
        }
        int rawFailures = 0, sendFailures = 0;
        double rawBest = 1e300, sendBest = 1e300;
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round) {
            const double raw = rawLoop(urls, &rawFailures);
            const double send = viaSend(provider, messages, &sendFailures);
            rawBest = std::min(rawBest, raw);
            sendBest = std::min(sendBest, send);
            ratios.push_back(raw / send);
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("bench_delivery: %d one-part messages to %s, %d rounds (best times)\n", kMessages, peer,
                    rounds);
        std::printf("  raw libcurl keep-alive loop: %8.1f ms  (%6.0f req/s)\n", rawBest,
                    kMessages * 1000.0 / rawBest);
        std::printf("  CHttpProvider::Send:         %8.1f ms  (%6.0f req/s)\n", sendBest,
                    kMessages * 1000.0 / sendBest);
        if (rawFailures || sendFailures) {
            std::printf("  failures: raw %d, Send %d\n", rawFailures, sendFailures);
            ok = false;
        }
        return ratios[ratios.size() / 2];
    };

    InstantServer instant;
    if (!instant.start(dir.path())) {
        std::fprintf(stderr, "bench_delivery: the instant server did not come up\n");
        return 1;
    }
    CHttpProvider fast = kannelLike(instant.port());
    const double ratio = measure("the instant server", fast, kRounds);
    std::printf("  throughput ratio Send / raw, median of the rounds: %.2fx (goal >= 0.90x)\n", ratio);
    instant.stop();

    peers::Kannel kannel;
    if (!kannel.start(dir.path())) {
        std::fprintf(stderr, "bench_delivery: Kannel did not come up\n");
        return 1;
    }
    CHttpProvider real = kannel.provider();
    const double kannelRatio = measure("local Kannel", real, 1);
    std::printf("  throughput ratio Send / raw: %.2fx (Kannel's own pace)\n", kannelRatio);
    const qsizetype got = kannel.waitForReceived(2 * kMessages, 30'000).size();
    if (got != 2 * kMessages) {
        std::printf("  Kannel's SMS centre got %lld messages (want %d)\n", qlonglong(got), 2 * kMessages);
        ok = false;
    }
    kannel.stop();
    setHttpClient(nullptr);
    return ok ? 0 : 1;
}
