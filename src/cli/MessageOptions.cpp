#include "cli/MessageOptions.h"

#include "cli/CliArgs.h"
#include "cli/CliContext.h"
#include "providers/CProvider.h"
#include "providers/SubjectOverhead.h"
#include "records/Codec.h"

namespace messageOptions {

const QStringList kValued = {QStringLiteral("--provider"), QStringLiteral("--max"),
                             QStringLiteral("--subject"),  QStringLiteral("--to"),
                             QStringLiteral("--sender"),   QStringLiteral("--login")};
const QStringList kFlags = {QStringLiteral("--password-stdin"), QStringLiteral("--no-space-break"),
                            QStringLiteral("--keep-leading-spaces")};

std::optional<int> build(CliContext& ctx, const CliArgs& a, const QString& command, Built& out)
{
    const auto usage = [&](const QString& why) {
        ctx.err(command + QStringLiteral(": ") + why);
        ctx.err(QStringLiteral("vedi brevomatrix-cli --help"));
        return ExitUsage;
    };
    const QStringList pos = a.positionals();
    if (pos.size() != 1)
        return usage(QStringLiteral("indicare un solo TESTO"));
    if (!a.has(QStringLiteral("--provider")))
        return usage(QStringLiteral("manca --provider"));
    const bool passwordFromInput = a.has(QStringLiteral("--password-stdin"));
    if (passwordFromInput && pos.first() == QLatin1String("-"))
        return usage(QStringLiteral("con --password-stdin il TESTO non può essere \"-\""));

    CSMS& m = out.message;
    if (a.has(QStringLiteral("--to"))) {
        const auto c = contactArgument(a.value(QStringLiteral("--to")));
        if (!c)
            return usage(QStringLiteral("--to vuole NOME,PREFINT,PREFOP,NUMERO"));
        m.destinatario = *c;
    }
    std::optional<int> max;
    if (a.has(QStringLiteral("--max"))) {
        bool ok = false;
        max = a.value(QStringLiteral("--max")).toInt(&ok);
        if (!ok || *max <= 0)
            return usage(QStringLiteral("--max vuole un numero positivo"));
    }

    out.providers = LoadProvidersFile(ctx.path(QStringLiteral("settings.cfg")), ctx.prompter);
    out.provider =
        FindProvider(out.providers.providers, codec::toWin1252(a.value(QStringLiteral("--provider"))));
    if (!out.provider) {
        ctx.err(QStringLiteral("%1: nessun gestore di nome %2")
                    .arg(command, a.value(QStringLiteral("--provider"))));
        return ExitFailed;
    }

    m.provider = out.provider->name;
    m.caratteriMax = max.value_or(out.provider->chars);
    m.argomento = codec::toWin1252(a.value(QStringLiteral("--subject")));
    m.nomeMittente = codec::toWin1252(a.value(QStringLiteral("--sender")));
    m.login = codec::toWin1252(a.value(QStringLiteral("--login")));
    m.spezzaSuSpazi = !a.has(QStringLiteral("--no-space-break"));
    m.eliminaSpaziIniziali = !a.has(QStringLiteral("--keep-leading-spaces"));
    if (passwordFromInput)
        m.password = passwordFromStdin();
    m.testo = textArgument(pos.first(), true);

    // The composition page neither shows nor queues a message whose subject leaves no room for text.
    if (m.caratteriMax < SubjectOverhead(m, QByteArray(), 0, 0)) {
        ctx.prompter.tell(QStringLiteral("Argomento troppo lungo o lunghezza massima del messaggio troppo "
                                         "piccola...\nFai tu... "),
                          QStringLiteral("Attenzione"), Prompter::Icon::Warning);
        return ExitFailed;
    }
    return std::nullopt;
}

} // namespace messageOptions
