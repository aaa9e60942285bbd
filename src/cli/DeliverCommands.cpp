#include "cli/CliArgs.h"
#include "cli/CliContext.h"
#include "delivery/CurlHttpClient.h"
#include "delivery/SendmailTransport.h"
#include "providers/CProvider.h"
#include "providers/HttpClient.h"
#include "providers/LoadProviders.h"
#include "providers/MailTransport.h"
#include "providers/SubjectOverhead.h"
#include "records/CSMS.h"
#include "records/Codec.h"

namespace {

int usage(CliContext& ctx, const QString& why)
{
    ctx.err(why);
    ctx.err(QStringLiteral("vedi brevomatrix-cli --help"));
    return ExitUsage;
}

// The senders' services for one command; the process-wide slots are emptied again on the way out,
// so nothing outlives the prompter it points at.
struct InstalledServices
{
    explicit InstalledServices(Prompter& prompter)
    {
        setHttpClient(std::make_shared<CurlHttpClient>());
        setMailTransport(std::make_shared<SendmailTransport>());
        setSenderPrompter(&prompter);
    }
    ~InstalledServices()
    {
        setSenderPrompter(nullptr);
        setMailTransport(nullptr);
        setHttpClient(nullptr);
    }
    InstalledServices(const InstalledServices&) = delete;
    InstalledServices& operator=(const InstalledServices&) = delete;
};

} // namespace

// deliver: one message, built as the composition page would build it, handed to its provider once,
// without the queue.
int runDeliver(CliContext& ctx, const QStringList& args)
{
    const CliArgs a(args,
                    {QStringLiteral("--provider"), QStringLiteral("--max"), QStringLiteral("--subject"),
                     QStringLiteral("--to"), QStringLiteral("--sender"), QStringLiteral("--login")},
                    {QStringLiteral("--password-stdin"), QStringLiteral("--no-space-break"),
                     QStringLiteral("--keep-leading-spaces"), QStringLiteral("--silent"),
                     QStringLiteral("--debug")});
    if (!a.ok())
        return usage(ctx, a.error());
    const QStringList pos = a.positionals();
    if (pos.size() != 1)
        return usage(ctx, QStringLiteral("deliver: indicare un solo TESTO"));
    if (!a.has(QStringLiteral("--provider")))
        return usage(ctx, QStringLiteral("deliver: manca --provider"));
    const bool passwordFromInput = a.has(QStringLiteral("--password-stdin"));
    if (passwordFromInput && pos.first() == QLatin1String("-"))
        return usage(ctx, QStringLiteral("deliver: con --password-stdin il TESTO non può essere \"-\""));

    CSMS m;
    if (a.has(QStringLiteral("--to"))) {
        const auto c = contactArgument(a.value(QStringLiteral("--to")));
        if (!c)
            return usage(ctx, QStringLiteral("deliver: --to vuole NOME,PREFINT,PREFOP,NUMERO"));
        m.destinatario = *c;
    }
    std::optional<int> max;
    if (a.has(QStringLiteral("--max"))) {
        bool ok = false;
        max = a.value(QStringLiteral("--max")).toInt(&ok);
        if (!ok || *max <= 0)
            return usage(ctx, QStringLiteral("deliver: --max vuole un numero positivo"));
    }

    const LoadedProviders r = LoadProvidersFile(ctx.path(QStringLiteral("settings.cfg")), ctx.prompter);
    const QByteArray wanted = codec::toWin1252(a.value(QStringLiteral("--provider")));
    const CProvider* found = FindProvider(r.providers, wanted);
    if (!found) {
        ctx.err(
            QStringLiteral("deliver: nessun gestore di nome %1").arg(a.value(QStringLiteral("--provider"))));
        return ExitFailed;
    }

    m.provider = found->name;
    m.caratteriMax = max.value_or(found->chars);
    m.argomento = codec::toWin1252(a.value(QStringLiteral("--subject")));
    m.nomeMittente = codec::toWin1252(a.value(QStringLiteral("--sender")));
    m.login = codec::toWin1252(a.value(QStringLiteral("--login")));
    m.spezzaSuSpazi = !a.has(QStringLiteral("--no-space-break"));
    m.eliminaSpaziIniziali = !a.has(QStringLiteral("--keep-leading-spaces"));
    if (passwordFromInput)
        m.password = passwordFromStdin();
    m.testo = textArgument(pos.first(), true);

    // The composition page would not queue a message whose subject leaves no room for text.
    if (m.caratteriMax < SubjectOverhead(m, QByteArray(), 0, 0)) {
        ctx.prompter.tell(QStringLiteral("Argomento troppo lungo o lunghezza massima del messaggio troppo "
                                         "piccola...\nFai tu... "),
                          QStringLiteral("Attenzione"), Prompter::Icon::Warning);
        return ExitFailed;
    }

    const InstalledServices services(ctx.prompter);
    // As the dispatcher does: a copy of the provider for this one message.
    const std::unique_ptr<CProvider> provider = found->Clone();
    provider->Connect();
    if (!provider->Send(m, a.has(QStringLiteral("--silent")), a.has(QStringLiteral("--debug")))) {
        ctx.err(QStringLiteral("deliver: messaggio non consegnato"));
        return ExitFailed;
    }
    return ExitOk;
}
