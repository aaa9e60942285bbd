#pragma once

#include "providers/LoadProviders.h"
#include "records/CSMS.h"

#include <QList>
#include <QStringList>

#include <optional>

class CProvider;
class CliArgs;
struct CliOption;
struct CliContext;

// The options that build messages as the composition page would, for a provider of settings.cfg:
// --provider, --max, --subject, --to, --sender, --login, --password-stdin, --no-space-break,
// --keep-leading-spaces, --strict and one TEXT; for the queue also --contact, --at and the
// sender's copy. parts, deliver and queue add all build their message here, so they agree on its
// maximum (the provider's limit unless --max is given), on the stored login and on what is refused.
namespace messageOptions {

enum class Use
{
    Show,    // parts: the page's count and colouring, whatever the text
    Deliver, // deliver: sent at once
    Queue,   // queue add: queued; a recipient (--to or --contact) is required
};

// The options of the command that builds its message here, as its --help lists them.
QList<CliOption> options(Use use);

struct Built
{
    LoadedProviders providers;
    const CProvider* provider = nullptr; // inside providers
    CSMS message;                        // the first recipient's
    QList<CSMS> messages; // deliver and queue add: one per recipient in order, the sender's copy last
};

// The message, or the exit code the command ends with, the reason already told on stderr: a usage
// error; an unknown provider or contact; a provider that needs a login with none given or stored
// (parts goes on with an empty one); an unsendable character with --strict; a subject that leaves
// no room for text; a sender's copy without the sender's number. A message to
// deliver or queue is also refused when it holds nothing to send, or when its parts cannot carry
// the whole text (the maximum leaves no room for text, or some part none for its numbered
// subject): delivered, it would send nothing or only some of it.
std::optional<int> build(CliContext& ctx, const CliArgs& args, const QString& command, Use use, Built& out);

} // namespace messageOptions
