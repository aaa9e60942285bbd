// brevomatrix-cli send against the local Kannel, as a whole process, against one curl process
// sending the same requests over one kept connection; and the cost of a delivered message for
// queues of growing size, which the journal is to keep flat.
#include "Peers.h"
#include "records/CCodaStore.h"
#include "records/Prompter.h"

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

constexpr int kRounds = 5;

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
    return "1.4\n[Kannel]\n#mode=HTTPGET\n#address=127.0.0.1\n#port=" + QByteArray::number(port) +
           "\n#page=cgi-bin/sendsms\n#okstring=Accepted for delivery\n"
           "username=<login>\npassword=<password>\nto=<natpref><numero>\ncharset=windows-1252\ntext=<testo>"
           "\n";
}

QByteArray text(int i)
{
    return "messaggio numero " + QByteArray::number(i);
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
    CCodaStore store(dir);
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
    const int port = kannel.sendsmsPort();
    bool ok = true;

    // 1,000 one-part messages: the tool against curl with the same requests on one connection.
    const int n = 1000;
    QFile urls(home.path() + QStringLiteral("/urls.txt"));
    (void)urls.open(QIODevice::WriteOnly);
    for (int i = 0; i < n; ++i) {
        urls.write("url = \"http://127.0.0.1:" + QByteArray::number(port) + "/cgi-bin/sendsms?username=" +
                   peers::Kannel::kUser + "&password=" + peers::Kannel::kPassword +
                   "&to=3471234567&charset=windows-1252&text=" + text(i).replace(' ', '+') + "\"\n");
        urls.write("output = \"/dev/null\"\n");
    }
    urls.close();
    std::vector<double> tool, curl;
    for (int round = 0; round < kRounds; ++round) {
        const QString dir = home.path() + QStringLiteral("/send%1").arg(round);
        prepare(dir, port, n, 0);
        tool.push_back(timed(cli, {QStringLiteral("--dir"), dir, QStringLiteral("send")}, &ok));
        curl.push_back(timed(QStringLiteral("curl"),
                             {QStringLiteral("-s"), QStringLiteral("--config"), urls.fileName()}, &ok));
    }
    const double toolMs = median(tool), curlMs = median(curl);
    std::printf("bench_journal: send of %d messages %.0f ms, curl with the same requests %.0f ms: throughput "
                "%.2fx of curl (goal >= 0.8)\n",
                n, toolMs, curlMs, curlMs / toolMs);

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
            prepare(dir, port, c.due, c.later);
            per.push_back(timed(cli, {QStringLiteral("--dir"), dir, QStringLiteral("send")}, &ok) / c.due);
            QDir(dir).removeRecursively();
        }
        std::printf("bench_journal: %6d due of %6d queued: %.3f ms per delivered message\n", c.due,
                    c.due + c.later, median(per));
    }
    kannel.stop();
    if (!ok)
        std::printf("bench_journal: SOME RUNS FAILED\n");
    return ok ? 0 : 1;
}
