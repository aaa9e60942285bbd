// The process the crash test kills: it queues numbered messages and delivers them to the gateway of
// settings.cfg at the same time, with the queue saved after every change, as the program does.
// On stdout it acknowledges each message once the queue files hold it: "queued TEXT".
// Usage: brevo_crash_child DATADIR PREFIX COUNT (COUNT 0: only deliver what is queued). The password
// comes from the credential store, as after a restart.
#include "delivery/CurlHttpClient.h"
#include "delivery/Dispatcher.h"
#include "providers/CredentialSeal.h"
#include "providers/Credentials.h"
#include "providers/LoadProviders.h"
#include "records/Clock.h"
#include "records/FolderLock.h"
#include "records/Prompter.h"
#include "records/QueueStore.h"
#include "records/Registry.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

class ErrPrompter : public Prompter
{
public:
    Answer ask(const QString& text, const QString& caption, Icon, Buttons) override
    {
        std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
        return Answer::Ok;
    }
    std::optional<QString> chooseFile(const FileRequest&) override { return std::nullopt; }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QByteArray prefix = argv[2];
    const int count = QByteArray(argv[3]).toInt();

    FolderLock lock(dir);
    if (!lock.acquisisci()) {
        std::fprintf(stderr, "%s\n", lock.messaggioOccupata().toUtf8().constData());
        return 3;
    }
    ErrPrompter prompter;
    QueueStore coda(dir);
    if (coda.CaricaCode(prompter).damaged())
        return 4;
    coda.attivaSalvataggioContinuo(&prompter);
    const LoadedProviders providers = LoadProvidersFile(dir + QStringLiteral("/settings.cfg"), prompter);
    setHttpClient(std::make_shared<CurlHttpClient>());

    Dispatcher d(coda, prompter, Clock::system());
    d.impostaProvider(providers.providers);
    Registry registro;
    CredentialSeal protezione;
    Credentials credenziali(registro, protezione);
    d.impostaCredenziali(&credenziali);

    int added = 0;
    QByteArrayList unacknowledged;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        // What the last turns queued is on disk once no write is pending.
        if (!coda.salvataggioInSospeso()) {
            for (const QByteArray& t : unacknowledged)
                std::printf("queued %s\n", t.constData());
            std::fflush(stdout);
            unacknowledged.clear();
        }
        if (added < count) {
            CSMS m;
            m.orario = 1;
            m.provider = "Kannel";
            m.destinatario.prefissoOp = "347";
            m.destinatario.numero = "1234567";
            m.login = "tester";
            // Two parts ("T" and "bis-T"), so that a kill can fall between them.
            m.caratteriMax = 14;
            const QByteArray t = prefix + QByteArray::number(added++).rightJustified(2, '0');
            m.testo = t + " bis-" + t;
            coda.AggiungiMessaggio(m);
            unacknowledged << m.testo;
        }
        if (!d.invioInCorso()) {
            std::lock_guard l(coda.mutexCoda());
            if (added >= count && unacknowledged.isEmpty() && coda.listaInAttesa.empty()) {
                app.quit();
                return;
            }
        }
        d.AvviaInvio();
    });
    tick.start(2);
    app.exec();
    d.attendiFine(60'000);
    coda.SalvaCode(prompter);
    setHttpClient(nullptr);
    return 0;
}
