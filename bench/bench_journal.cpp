// brevomatrix-cli send as a whole process against one curl process sending the same requests over one
// kept connection (goal: at least 0.9 of curl's throughput), and against bench_curl_loop, the least a
// libcurl client can do for them (the floor: how far our own cost is from nothing), all to a gateway
// that answers at once (bench_instant_server); the same against the local Kannel as the check with a
// real gateway, counting what its SMS centre got; and the cost of a delivered message for queues of
// growing size, which the journal is to keep flat.
#include "InstantServer.h"
#include "Peers.h"
#include "records/Prompter.h"
#include "records/QueueStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 9;

class QuietPrompter : public Prompter
{
public:
    Answer ask(const QString& text, const QString&, Icon, Buttons) override
    {
        std::fprintf(stderr, "bench_journal: %s\n", text.toUtf8().constData());
        return Answer::Ok;
    }
    std::optional<QString> chooseFile(const FileRequest&) override { return std::nullopt; }
};

QByteArray settings(int port)
{
    return peers::Kannel::settingsCfg(port);
}

QByteArray text(int i)
{
    return "messaggio numero " + QByteArray::number(i);
}

// The requests send makes for `n` messages, in the same order: as a curl --config file (curlConfig)
// and one URL a line for bench_curl_loop (plain).
void requestFiles(const QString& curlConfig, const QString& plain, int port, int n)
{
    QFile config(curlConfig), lines(plain);
    (void)config.open(QIODevice::WriteOnly);
    (void)lines.open(QIODevice::WriteOnly);
    for (int i = 0; i < n; ++i) {
        const QByteArray url = "http://127.0.0.1:" + QByteArray::number(port) +
                               "/cgi-bin/sendsms?username=" + peers::Kannel::kUser +
                               "&password=" + peers::Kannel::kPassword +
                               "&to=3471234567&charset=windows-1252&text=" + text(i).replace(' ', '+');
        config.write("url = \"" + url + "\"\noutput = \"/dev/null\"\n");
        lines.write(url + '\n');
    }
}

// A data folder with `due` messages to send now and `later` planned for 2037.
void prepare(const QString& dir, int port, int due, int later)
{
    QDir().mkpath(dir);
    QFile f(dir + QStringLiteral("/settings.cfg"));
    (void)f.open(QIODevice::WriteOnly);
    f.write(settings(port));
    f.close();
    QuietPrompter prompter;
    QueueStore store(dir);
    for (int i = 0; i < due + later; ++i) {
        CSMS m;
        m.orario = i < due ? 1 : 2'100'000'000;
        m.provider = "Kannel";
        m.login = peers::Kannel::kUser;
        m.destinatario.prefissoOp = "347";
        m.destinatario.numero = "1234567";
        m.testo = text(i);
        store.AggiungiMessaggio(m);
    }
    (void)store.SalvaCode(prompter);
}

double timed(const QString& program, const QStringList& args, bool* ok)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    p.waitForFinished(600'000);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    (void)p.readAllStandardOutput();
    *ok = *ok && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // `bench_journal --prepare DIR PORT N`: only a data folder with N due messages for a gateway on
    // PORT, to profile send by hand (its credentials are the caller's: credentials set Kannel).
    if (argc == 5 && QByteArray(argv[1]) == "--prepare") {
        prepare(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt(), 0);
        return 0;
    }
    for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(v);
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/.local/share")));
    peers::Kannel kannel;
    if (!kannel.start(home.path())) {
        std::fprintf(stderr, "bench_journal: Kannel did not come up\n");
        return 1;
    }
    const QString cli = QStringLiteral(BREVO_CLI);
    {
        QProcess p;
        p.start(cli, {QStringLiteral("credentials"), QStringLiteral("set"), QStringLiteral("Kannel"),
                      QStringLiteral("--login"), QString::fromLatin1(peers::Kannel::kUser),
                      QStringLiteral("--password-stdin")});
        p.write(QByteArray(peers::Kannel::kPassword) + '\n');
        p.closeWriteChannel();
        p.waitForFinished();
    }
    bool ok = true;
    const auto sendAgainstCurl = [&](const char* peer, int port, int n, int rounds, InstantServer* counted) {
        const QString config = home.path() + QStringLiteral("/curl-%1.conf").arg(port);
        const QString plain = home.path() + QStringLiteral("/urls-%1.txt").arg(port);
        requestFiles(config, plain, port, n);
        std::vector<double> tool, curl, loop, toCurl, toLoop;
        for (int round = 0; round < rounds; ++round) {
            const QString dir = home.path() + QStringLiteral("/send-%1-%2").arg(port).arg(round);
            prepare(dir, port, n, 0);
            const InstantServer::Stats before = counted ? counted->stats() : InstantServer::Stats{};
            tool.push_back(timed(cli, {QStringLiteral("--dir"), dir, QStringLiteral("send")}, &ok));
            if (counted) {
                // Every message arrived, all of them over one kept connection.
                const InstantServer::Stats after = counted->stats();
                if (after.requests - before.requests != n || after.connections - before.connections != 1) {
                    std::printf(
                        "bench_journal: send made %lld requests over %lld connections (want %d over 1)\n",
                        after.requests - before.requests, after.connections - before.connections, n);
                    ok = false;
                }
            }
            curl.push_back(timed(QStringLiteral("curl"),
                                 {QStringLiteral("-s"), QStringLiteral("--config"), config}, &ok));
            loop.push_back(timed(QStringLiteral(BREVO_CURL_LOOP),
                                 {plain, QString::fromLatin1(InstantServer::kSuccess)}, &ok));
            QDir(dir).removeRecursively();
            // Each round's three, one right after the other: the machine's load changes by the
            // second, so the ratios are taken round by round and their median shown.
            toCurl.push_back(curl.back() / tool.back());
            toLoop.push_back(loop.back() / tool.back());
        }
        const double toolMs = median(tool), curlMs = median(curl), loopMs = median(loop);
        std::printf("bench_journal: %s, %d messages, median of %d:\n", peer, n, rounds);
        std::printf("  brevomatrix-cli send        %6.0f ms (%6.0f req/s)\n", toolMs, n * 1000.0 / toolMs);
        std::printf("  curl --config, same URLs    %6.0f ms (%6.0f req/s): send %.2fx of it\n", curlMs,
                    n * 1000.0 / curlMs, median(toCurl));
        std::printf("  libcurl loop, same URLs     %6.0f ms (%6.0f req/s): send %.2fx of it\n", loopMs,
                    n * 1000.0 / loopMs, median(toLoop));
        return std::pair{median(toCurl), median(toLoop)};
    };

    InstantServer instant;
    if (!instant.start(home.path())) {
        std::fprintf(stderr, "bench_journal: the instant server did not come up\n");
        return 1;
    }
    const auto [ratio, ratioLoop] =
        sendAgainstCurl("instant server", instant.port(), 2000, kRounds, &instant);
    std::printf(
        "bench_journal: send against the instant server: %.2fx of curl (goal >= 0.9), %.2fx of a bare "
        "libcurl loop\n",
        ratio, ratioLoop);

    // The real gateway: slower than either client, so the ratio says little; what counts is that
    // its SMS centre got every message.
    const int kannelMessages = 1000;
    const qsizetype receivedBefore = kannel.received().size();
    sendAgainstCurl("Kannel", kannel.sendsmsPort(), kannelMessages, 1, nullptr);
    const qsizetype got =
        kannel.waitForReceived(int(receivedBefore) + 3 * kannelMessages, 30'000).size() - receivedBefore;
    if (got != 3 * kannelMessages) {
        std::printf("bench_journal: Kannel's SMS centre got %lld messages (want %d from each of send, curl "
                    "and the libcurl loop)\n",
                    qlonglong(got), kannelMessages);
        ok = false;
    }
    kannel.stop();

    // The cost of a delivered message as the queue grows: all due, then 1,000 due in 100,000.
    struct Case
    {
        int due, later;
    };
    for (const Case c : {Case{250, 0}, Case{1000, 0}, Case{4000, 0}, Case{10'000, 0}, Case{1000, 99'000}}) {
        std::vector<double> per;
        for (int round = 0; round < 3; ++round) {
            const QString dir =
                home.path() + QStringLiteral("/size%1-%2-%3").arg(c.due).arg(c.later).arg(round);
            prepare(dir, instant.port(), c.due, c.later);
            per.push_back(timed(cli, {QStringLiteral("--dir"), dir, QStringLiteral("send")}, &ok) / c.due);
            QDir(dir).removeRecursively();
        }
        std::printf("bench_journal: %6d due of %6d queued: %.3f ms per delivered message\n", c.due,
                    c.due + c.later, median(per));
    }
    instant.stop();
    if (!ok)
        std::printf("bench_journal: SOME RUNS FAILED\n");
    return ok ? 0 : 1;
}
