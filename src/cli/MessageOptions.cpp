#include "cli/MessageOptions.h"

#include "cli/CliArgs.h"
#include "cli/CliContext.h"
#include "providers/CProvider.h"
#include "providers/SubjectOverhead.h"
#include "records/CRubrica.h"
#include "records/Codec.h"
#include "records/FileSicuro.h"

#include <QFileInfo>

#include <algorithm>

namespace messageOptions {

const QStringList kValued = {QStringLiteral("--provider"), QStringLiteral("--max"),
                             QStringLiteral("--subject"),  QStringLiteral("--to"),
                             QStringLiteral("--sender"),   QStringLiteral("--login")};
const QStringList kFlags = {QStringLiteral("--password-stdin"), QStringLiteral("--no-space-break"),
                            QStringLiteral("--keep-leading-spaces")};

namespace {

const QString kDoesNotFit =
    QStringLiteral("Argomento troppo lungo o lunghezza massima del messaggio troppo piccola...\nFai tu... ");

// Separators, and blanks where they are dropped, are never sent: a text of nothing else is empty.
bool nothingToSend(const CSMS& m)
{
    int start = 0;
    int end = -1;
    m.NextPart(start, end, 0);
    return start >= m.testo.size();
}

} // namespace

std::optional<int> build(CliContext& ctx, const CliArgs& a, const QString& command, Use use, Built& out)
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
    const bool fromBook = a.has(QStringLiteral("--contact"));
    if (use == Use::Queue ? a.has(QStringLiteral("--to")) == fromBook
                          : a.has(QStringLiteral("--to")) && fromBook)
        return usage(QStringLiteral("indicare --to oppure --contact"));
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
    if (a.has(QStringLiteral("--at"))) {
        const auto t = timeArgument(a.value(QStringLiteral("--at")));
        if (!t && t.error() == TimeArgumentError::OutOfRange)
            return usage(QStringLiteral("--at è fuori dall'intervallo di date che i file possono contenere "
                                        "(dal 1970-01-01 00:00:00 al 2038-01-19 03:14:07 UTC)"));
        if (!t)
            return usage(QStringLiteral("--at vuole \"AAAA-MM-GG HH:MM[:SS]\""));
        m.orario = *t;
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
    if (fromBook) {
        CRubrica rubrica;
        const QString book = ctx.path(QStringLiteral("Rubrica.dat"));
        if (!fileSicuro::mancante(book) && !rubrica.CaricaRubrica(book, QStringLiteral("dat"), ctx.prompter))
            return ExitFailed; // told already: a contact of the unread part may be the one asked for
        const QString wanted = a.value(QStringLiteral("--contact"));
        const auto it = std::find_if(rubrica.begin(), rubrica.end(), [&](const Cellulare& c) {
            return text(c.nome).compare(wanted, Qt::CaseInsensitive) == 0;
        });
        if (it == rubrica.end()) {
            ctx.err(QStringLiteral("%1: nessun contatto di nome %2").arg(command, wanted));
            return ExitFailed;
        }
        m.destinatario = *it;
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
        ctx.prompter.tell(kDoesNotFit, QStringLiteral("Attenzione"), Prompter::Icon::Warning);
        return ExitFailed;
    }
    if (use == Use::Show)
        return std::nullopt;
    // Handed over for delivery, such a text would be reported delivered with nothing sent.
    if (nothingToSend(m)) {
        ctx.prompter.tell(QStringLiteral("Testo vuoto"), QStringLiteral("Attenzione"),
                          Prompter::Icon::Warning);
        return ExitFailed;
    }
    // A subject exactly as long as the maximum, a maximum of 0 ("#chars=abc"), or a numbered subject
    // that leaves a later part no room: the parts would not carry the whole text.
    if (!out.provider->DeliversWholeText(m)) {
        ctx.prompter.tell(kDoesNotFit, QStringLiteral("Attenzione"), Prompter::Icon::Warning);
        return ExitFailed;
    }
    return std::nullopt;
}

} // namespace messageOptions
