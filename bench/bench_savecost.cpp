// A delivery run of 1,000 one-part messages through the dispatcher, with every change saved as it
// happens (the journal), against the same run with that saving switched off, in the same process,
// to a gateway that answers at once (bench_instant_server), so that the saving's cost is not hidden
// behind the gateway's. Prints the time of the saving run as a ratio to the other (goal: at most
// 1.2). Then one round of each to the local Kannel, the check with a real gateway.
#include "InstantServer.h"
#include "Peers.h"
#include "delivery/CurlHttpClient.h"
#include "delivery/Dispatcher.h"
#include "providers/CHttpProvider.h"
#include "records/Clock.h"
#include "records/Prompter.h"
#include "records/QueueStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kMessages = 1000;
constexpr int kRounds = 9;
constexpr double kGoal = 1.2;

class CountingPrompter : public Prompter
{
public:
    int boxes = 0;
    Answer ask(const QString& text, const QString&, Icon, Buttons) override
    {
        if (boxes++ < 3)
            std::fprintf(stderr, "bench_savecost: %s\n", text.toUtf8().constData());
        return Answer::Ok;
    }
    std::optional<QString> chooseFile(const FileRequest&) override { return std::nullopt; }
};

struct Run
{
    double ms = 0;
    int delivered = 0;
    int boxes = 0;
};

Run run(const ProviderList& providers, const QString& dir, bool saving)
{
    CountingPrompter prompter;
    QueueStore coda(dir);
    for (int i = 0; i < kMessages; ++i) {
        CSMS m;
        m.orario = 1;
        m.destinatario.prefissoOp = "347";
        m.destinatario.numero = "1234567";
        m.nomeMittente = "Bench";
        m.login = peers::Kannel::kUser;
        m.password = peers::Kannel::kPassword;
        m.testo = "messaggio numero " + QByteArray::number(i) + " con un po' di testo \xE8";
        m.provider = "Kannel";
        coda.AggiungiMessaggio(m);
    }
    if (saving) {
        coda.attivaSalvataggioContinuo(&prompter);
        coda.scriviOra();
    }
    Dispatcher d(coda, prompter, Clock::system());
    d.impostaProvider(providers);
    int delivered = 0;
    QObject::connect(&d, &Dispatcher::consegnato, &d, [&delivered] { ++delivered; });
    QElapsedTimer t;
    t.start();
    d.AvviaInvio();
    d.attendiFine(600'000);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();
    return {ms, delivered, prompter.boxes};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(v);
    QTemporaryDir dir;
    setHttpClient(std::make_shared<CurlHttpClient>());
    bool complete = true;
    // Alternated; the ratio is the median of each round's pair, so that a change of the machine's load
    // weighs on neither side alone.
    const auto measure = [&complete](const char* peer, const CHttpProvider& provider, int rounds) {
        ProviderList providers;
        providers.emplace_back(std::make_unique<CHttpProvider>(provider));
        double offBest = 1e300, onBest = 1e300;
        std::vector<double> ratios; // each round's pair, one right after the other
        for (int round = 0; round < rounds; ++round) {
            double pair[2] = {};
            for (bool saving : {false, true}) {
                QTemporaryDir data;
                const Run r = run(providers, data.path(), saving);
                complete = complete && r.delivered == kMessages && r.boxes == 0;
                (saving ? onBest : offBest) = std::min(saving ? onBest : offBest, r.ms);
                pair[saving] = r.ms;
            }
            ratios.push_back(pair[1] / pair[0]);
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("bench_savecost: %d messages to %s, saving off %.1f ms (%.0f/s), saving every change "
                    "%.1f ms (%.0f/s)\n",
                    kMessages, peer, offBest, kMessages * 1000.0 / offBest, onBest,
                    kMessages * 1000.0 / onBest);
        return ratios[ratios.size() / 2];
    };

    InstantServer instant;
    if (!instant.start(dir.path())) {
        std::fprintf(stderr, "bench_savecost: the instant server did not come up\n");
        return 1;
    }
    peers::Kannel kannel;
    CHttpProvider fast = kannel.provider();
    fast.port = instant.port();
    const double ratio = measure("the instant server", fast, kRounds);
    instant.stop();
    std::printf("bench_savecost: ratio, median of the rounds, %.2f (goal <= %.1f)%s\n", ratio, kGoal,
                complete ? "" : " INCOMPLETE RUNS");

    if (!kannel.start(dir.path())) {
        std::fprintf(stderr, "bench_savecost: Kannel did not come up\n");
        return 1;
    }
    const double kannelRatio = measure("local Kannel", kannel.provider(), 1);
    const qsizetype got = kannel.waitForReceived(2 * kMessages, 30'000).size();
    kannel.stop();
    setHttpClient(nullptr);
    std::printf("bench_savecost: ratio %.2f against Kannel (its own pace); its SMS centre got %lld of %d%s\n",
                kannelRatio, qlonglong(got), 2 * kMessages, complete ? "" : " INCOMPLETE RUNS");
    return complete && got == 2 * kMessages ? 0 : 1;
}
