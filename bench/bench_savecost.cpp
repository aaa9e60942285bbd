// A delivery run of 1,000 one-part messages to a local Kannel through the dispatcher, with both queue
// files written after every delivered message, against the same run with that saving switched off,
// in the same process. Prints the time of the saving run as a ratio to the other (goal: at most 1.5).
#include "Peers.h"
#include "delivery/CDispatcher.h"
#include "delivery/CurlHttpClient.h"
#include "providers/CHttpProvider.h"
#include "records/CCodaStore.h"
#include "records/Clock.h"
#include "records/Prompter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kMessages = 1000;
constexpr int kRounds = 3;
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
    CCodaStore coda(dir);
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
    CDispatcher d(coda, prompter, Clock::system());
    d.impostaProvider(providers);
    int delivered = 0;
    QObject::connect(&d, &CDispatcher::consegnato, &d, [&delivered] { ++delivered; });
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
    peers::Kannel kannel;
    if (!kannel.start(dir.path())) {
        std::fprintf(stderr, "bench_savecost: Kannel did not come up\n");
        return 1;
    }
    auto provider = std::make_unique<CHttpProvider>(kannel.provider());
    ProviderList providers;
    providers.emplace_back(std::move(provider));
    setHttpClient(std::make_shared<CurlHttpClient>());

    double offBest = 1e300, onBest = 1e300;
    bool complete = true;
    // Alternated, best of several rounds each, so that a hiccup weighs on neither side alone.
    for (int round = 0; round < kRounds; ++round) {
        for (bool saving : {false, true}) {
            QTemporaryDir data;
            const Run r = run(providers, data.path(), saving);
            complete = complete && r.delivered == kMessages && r.boxes == 0;
            (saving ? onBest : offBest) = std::min(saving ? onBest : offBest, r.ms);
        }
    }
    setHttpClient(nullptr);
    kannel.stop();

    const double ratio = onBest / offBest;
    std::printf("bench_savecost: %d messages, saving off %.1f ms, saving after every change %.1f ms\n",
                kMessages, offBest, onBest);
    std::printf("bench_savecost: ratio %.2f (goal <= %.1f)%s\n", ratio, kGoal,
                complete ? "" : " INCOMPLETE RUNS");
    return complete ? 0 : 1;
}
