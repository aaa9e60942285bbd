#include "cli/CliArgs.h"
#include "cli/CliContext.h"
#include "cli/MessageOptions.h"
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
    const CliArgs a(args, messageOptions::kValued,
                    messageOptions::kFlags +
                        QStringList{QStringLiteral("--silent"), QStringLiteral("--debug")});
    if (!a.ok())
        return usage(ctx, a.error());
    messageOptions::Built built;
    if (const auto failed =
            messageOptions::build(ctx, a, QStringLiteral("deliver"), messageOptions::Use::Deliver, built))
        return *failed;
    CSMS& m = built.message;
    const CProvider* found = built.provider;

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
