/*
 * Sends a text at once to each of its recipients and tells the result by the exit code. runDeliver
 * has messageOptions::build turn the arguments into messages and a provider, then settles the time
 * limit, and only after that installs the senders, so a wrong option ends the command before any
 * delivery. Each message then passes through its own clone of the provider, and failures are
 * printed and counted as they happen.
 */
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

#include <QCoreApplication>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(DeliverCommands)
};
} // namespace

// deliver: one message, built as the composition page would build it, handed to its provider once,
// without the queue.
int runDeliver(CliContext& ctx, const QStringList& args)
{
    const CliArgs a(QStringLiteral("deliver"),
                    messageOptions::options(messageOptions::Use::Deliver) +
                        QList<CliOption>{{QStringLiteral("silent"), QString(),
                                          Testi::tr("nessuna finestra di errore del gestore")},
                                         {QStringLiteral("debug"), QString(),
                                          Testi::tr("scrive ogni risposta del gestore in un file")},
                                         {QStringLiteral("part-timeout"), QStringLiteral("S"),
                                          Testi::tr("secondi al massimo per lo scambio di una parte")}},
                    args, Testi::tr("TESTO"),
                    Testi::tr("Spedisce subito un messaggio, costruito come la pagina di composizione lo "
                              "accoderebbe,\nsenza passare dalla coda. \"-\" come TESTO legge lo "
                              "standard input."));
    if (const auto end = a.ended(ctx))
        return *end;
    messageOptions::Built built;
    if (const auto failed =
            messageOptions::build(ctx, a, QStringLiteral("deliver"), messageOptions::Use::Deliver, built))
        return *failed;
    // Used only as the pattern for the clones below; this object itself is neither connected nor
    // sent through.
    const CProvider* found = built.provider;

    // Kept in a variable because partTimeoutMs takes its address. A null pointer, not an empty
    // string, stands for an option that was not given and lets the environment variable or the
    // preference decide.
    const QString timeoutOption = a.value(QStringLiteral("--part-timeout"));
    const std::optional<int> partTimeout =
        partTimeoutMs(ctx, a.has(QStringLiteral("--part-timeout")) ? &timeoutOption : nullptr,
                      CPreferenze::LeggiTempoMassimoParte(CPreferenze::kChiave, Registry()));
    if (!partTimeout)
        return ExitUsage;

    // Must be a named object that lives through the loop: a temporary would be destroyed at once
    // and leave the senders' slots empty before the first Send.
    const SenderServices services(*partTimeout);
    // One delivery per recipient, in the order given; one that fails does not stop the others.
    int failed = 0;
    for (CSMS& m : built.messages) {
        // As the dispatcher does: a copy of the provider for this one message.
        const std::unique_ptr<CProvider> provider = found->Clone();
        // Set before Connect and Send, so that boxes raised through it become lines on stderr.
        provider->prompter = &ctx.prompter;
        provider->Connect();
        if (!provider->Send(m, a.has(QStringLiteral("--silent")), a.has(QStringLiteral("--debug")))) {
            ++failed;
            // Refers into this round's clone, so it is valid only until the round ends. When it is
            // empty, the shorter message without a reason is printed.
            const QString& why = provider->motivoFallimento;
            // With a single recipient the name would add nothing. With several it tells which one
            // failed, and goes through shown because a name may hold control characters.
            if (built.messages.size() <= 1)
                ctx.err(why.isEmpty() ? Testi::tr("deliver: messaggio non consegnato")
                                      : Testi::tr("deliver: messaggio non consegnato: %1").arg(why));
            else
                ctx.err(
                    why.isEmpty()
                        ? Testi::tr("deliver: messaggio a %1 non consegnato").arg(shown(m.destinatario.nome))
                        : Testi::tr("deliver: messaggio a %1 non consegnato: %2")
                              .arg(shown(m.destinatario.nome), why));
        }
    }
    // One failure is enough for exit code 1: with three recipients and one failure, two messages
    // have gone out all the same, and running the command again would send to them twice.
    return failed == 0 ? ExitOk : ExitFailed;
}
