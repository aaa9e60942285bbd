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
#include "records/Registry.h"
#include "shell/CPreferenze.h"

namespace {

int usage(CliContext& ctx, const QString& why)
{
    ctx.err(why);
    ctx.err(QStringLiteral("vedi brevomatrix-cli --help"));
    return ExitUsage;
}

} // namespace

// deliver: one message, built as the composition page would build it, handed to its provider once,
// without the queue.
int runDeliver(CliContext& ctx, const QStringList& args)
{
    const CliArgs a(args, messageOptions::kValued + QStringList{QStringLiteral("--part-timeout")},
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

    const QString timeoutOption = a.value(QStringLiteral("--part-timeout"));
    const std::optional<int> partTimeout =
        partTimeoutMs(ctx, a.has(QStringLiteral("--part-timeout")) ? &timeoutOption : nullptr,
                      CPreferenze::LeggiTempoMassimoParte(CPreferenze::kChiave, Registry()));
    if (!partTimeout)
        return ExitUsage;

    const SenderServices services(ctx.prompter, *partTimeout);
    // As the dispatcher does: a copy of the provider for this one message.
    const std::unique_ptr<CProvider> provider = found->Clone();
    provider->Connect();
    if (!provider->Send(m, a.has(QStringLiteral("--silent")), a.has(QStringLiteral("--debug")))) {
        ctx.err(provider->motivoFallimento.isEmpty()
                    ? QStringLiteral("deliver: messaggio non consegnato")
                    : QStringLiteral("deliver: messaggio non consegnato: ") + provider->motivoFallimento);
        return ExitFailed;
    }
    return ExitOk;
}
