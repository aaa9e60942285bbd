#pragma once

#include "providers/LoadProviders.h"
#include "records/CSMS.h"

#include <QStringList>

#include <optional>

class CProvider;
class CliArgs;
struct CliContext;

// The options that build one message as the composition page would, for a provider of
// settings.cfg: --provider, --max, --subject, --to, --sender, --login, --password-stdin,
// --no-space-break, --keep-leading-spaces and one TEXT.
namespace messageOptions {

extern const QStringList kValued;
extern const QStringList kFlags;

struct Built
{
    LoadedProviders providers;
    const CProvider* provider = nullptr; // inside providers
    CSMS message;
};

// The message, or the exit code the command ends with (usage error, unknown provider, a subject
// that leaves no room for text), the reason already told on stderr.
std::optional<int> build(CliContext& ctx, const CliArgs& args, const QString& command, Built& out);

} // namespace messageOptions
