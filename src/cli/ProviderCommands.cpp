/*
 * Shows what settings.cfg defines and what its providers would do with a text, without sending
 * anything. The providers and subjects commands load the file, print its entries as lines
 * (providers also as JSON) and fail if it was not readable. The parts command takes its message
 * from messageOptions::build, asks the provider how it would cut it, and collects the answer in
 * JSON objects that serve both the JSON and the plain output. Type-specific details come from
 * casting the provider to its HTTP or mail class.
 */
#include "cli/CliArgs.h"
#include "cli/CliContext.h"
#include "cli/MessageOptions.h"
#include "providers/CHttpProvider.h"
#include "providers/CMailProvider.h"
#include "providers/LoadProviders.h"
#include "providers/SubjectOverhead.h"
#include "records/CSMS.h"
#include "records/Cellulare.h"
#include "records/Codec.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(ProviderCommands)
};
} // namespace

namespace {

// Hands back the usage exit code, so that the callers can tell the reason and leave in one
// statement.
int usage(CliContext& ctx, const QString& why)
{
    ctx.err(why);
    ctx.err(Testi::tr("vedi brevomatrix-cli --help"));
    return ExitUsage;
}

// Shows every box on stderr, as the command line always does, and remembers it for --json.
class KeepingPrompter : public Prompter
{
public:
    // Only a reference is kept, so the wrapped prompter must outlive this one.
    explicit KeepingPrompter(Prompter& shown) : m_shown(shown) {}
    Answer ask(const QString& text, const QString& caption, Icon icon, Buttons buttons) override
    {
        // Recorded before the box is passed on, in the order of asking. The answer is not kept,
        // only the text and the caption.
        boxes.append(QJsonObject{{QStringLiteral("text"), text}, {QStringLiteral("caption"), caption}});
        return m_shown.ask(text, caption, icon, buttons);
    }
    // A file request goes straight through and leaves no trace in boxes.
    std::optional<QString> chooseFile(const FileRequest& r) override { return m_shown.chooseFile(r); }

    QJsonArray boxes;

private:
    Prompter& m_shown;
};

// The prompter is a parameter so that providers can pass one that records the warnings, while
// subjects passes the context's own.
LoadedProviders load(CliContext& ctx, Prompter& prompter)
{
    return LoadProvidersFile(ctx.path(QStringLiteral("settings.cfg")), prompter);
}

// The name joins two facts, the mode number and the TLS flag: mode 3 gives HTTPPOST, or HTTPSPOST
// with tls set. A number outside 1 to 3 is shown as it is rather than refused.
QString modeName(const CProvider& p)
{
    const auto* h = dynamic_cast<const CHttpProvider*>(&p);
    switch (p.GetMode()) {
    case 1:
        return h && h->tls ? QStringLiteral("HTTPSGET") : QStringLiteral("HTTPGET");
    case 2:
        return QStringLiteral("MAIL");
    case 3:
        return h && h->tls ? QStringLiteral("HTTPSPOST") : QStringLiteral("HTTPPOST");
    default:
        return QString::number(p.GetMode());
    }
}

// Keys shared by all providers come first, then those of the HTTP or the mail class; a provider of
// neither class keeps just the shared ones.
QJsonObject providerJson(const CProvider& p)
{
    QJsonObject o{{QStringLiteral("name"), text(p.name)},
                  {QStringLiteral("mode"), p.GetMode()},
                  {QStringLiteral("chars"), p.chars},
                  {QStringLiteral("charsMode"), p.charsMode},
                  {QStringLiteral("needsLogin"), p.needsLogin}};
    if (const auto* h = dynamic_cast<const CHttpProvider*>(&p)) {
        QJsonArray fields;
        // Pairs in an array, not keys of an object: the order of the fields and repeated names
        // survive.
        for (const CFormField& f : h->fields)
            fields.append(QJsonArray{text(f.name), text(f.value)});
        o.insert(QStringLiteral("address"), text(h->address));
        o.insert(QStringLiteral("port"), h->port);
        o.insert(QStringLiteral("page"), text(h->page));
        o.insert(QStringLiteral("reference"), text(h->reference));
        o.insert(QStringLiteral("okString"), text(h->okString));
        o.insert(QStringLiteral("delay"), h->delay);
        o.insert(QStringLiteral("fields"), fields);
        // Written only when true, so a reader of the JSON must take a missing key as false.
        if (h->tls)
            o.insert(QStringLiteral("tls"), true);
        // Today's directives, only where given: a file without them lists as it always did. Of a
        // header only its name: its value may be a token written in the file.
        if (h->utf8)
            o.insert(QStringLiteral("charset"), QStringLiteral("utf-8"));
        if (h->jsonBody)
            o.insert(QStringLiteral("body"), QStringLiteral("json"));
        if (!h->headers.isEmpty()) {
            QJsonArray headers;
            // Cuts at the first colon: "X-Key: abc" is listed as "X-Key". Without a colon indexOf
            // gives -1 and the name comes out empty, so the value does not slip through.
            for (const QByteArray& hd : h->headers)
                headers.append(text(hd.left(hd.indexOf(':'))));
            o.insert(QStringLiteral("headers"), headers);
        }
        if (h->basicAuth)
            o.insert(QStringLiteral("auth"), QStringLiteral("basic"));
        if (!h->okStatus.isEmpty()) {
            QJsonArray ranges;
            // Each range stays a pair of its two bounds, in the order in which the provider holds
            // them.
            for (const auto& [from, to] : h->okStatus)
                ranges.append(QJsonArray{from, to});
            o.insert(QStringLiteral("okStatus"), ranges);
        }
        // The path decides whether the check is listed; the expected value goes with it even when
        // it is empty.
        if (!h->okJsonPath.isEmpty())
            o.insert(QStringLiteral("okJson"), QJsonArray{text(h->okJsonPath), text(h->okJsonValue)});
        if (!h->caFile.isEmpty())
            o.insert(QStringLiteral("caFile"), text(h->caFile));
        if (h->counterGsm)
            o.insert(QStringLiteral("counter"), QStringLiteral("gsm"));
    } else if (const auto* m = dynamic_cast<const CMailProvider*>(&p)) {
        o.insert(QStringLiteral("address"), text(m->address));
        o.insert(QStringLiteral("subject"), text(m->subject));
        o.insert(QStringLiteral("countSubjectLength"), m->countSubjectLength);
    }
    return o;
}

// Tab-separated columns: name, mode, maximum characters, address, and "login" only where one is
// needed. An HTTP address reads host:port/page, the slash being added here. The texts from the
// file pass through shown, so that a tab inside a name cannot pose as a column break.
QString providerLine(const CProvider& p)
{
    QStringList cols{shown(p.name), modeName(p), QString::number(p.chars)};
    if (const auto* h = dynamic_cast<const CHttpProvider*>(&p)) {
        cols << shown(h->address) + u':' + QString::number(h->port) + u'/' + shown(h->page);
    } else if (const auto* m = dynamic_cast<const CMailProvider*>(&p)) {
        cols << shown(m->address);
    }
    if (p.needsLogin)
        cols << QStringLiteral("login");
    return cols.join(u'\t');
}

} // namespace

int runProviders(CliContext& ctx, const QStringList& args)
{
    const CliArgs a(
        QStringLiteral("providers"),
        {{QStringLiteral("json"), QString(), Testi::tr("tutto in JSON, con gli argomenti e gli avvisi")}},
        args, QString(), Testi::tr("Elenca i gestori di settings.cfg."));
    if (const auto end = a.ended(ctx))
        return *end;
    if (!a.positionals().isEmpty())
        return usage(ctx, Testi::tr("providers: argomenti in più"));
    // Must wrap the context's prompter before the loading, since the warnings arise while the file
    // is read.
    KeepingPrompter prompter(ctx.prompter);
    const LoadedProviders r = load(ctx, prompter);
    if (a.has(QStringLiteral("--json"))) {
        QJsonArray providers;
        for (const CProviderRef& p : r.providers)
            providers.append(providerJson(*p));
        QJsonArray subjects;
        for (const QByteArray& s : r.subjects)
            subjects.append(text(s));
        // The warnings are put here as well as on stderr, so a script can read them along with the
        // providers they concern.
        ctx.outJson(QJsonObject{{QStringLiteral("providers"), providers},
                                {QStringLiteral("subjects"), subjects},
                                {QStringLiteral("messages"), prompter.boxes}});
    } else {
        for (const CProviderRef& p : r.providers)
            ctx.out(providerLine(*p));
    }
    // Whatever could be loaded has been listed already; the exit code alone tells that the file
    // was not readable.
    return r.readable ? ExitOk : ExitFailed;
}

int runSubjects(CliContext& ctx, const QStringList& args)
{
    const CliArgs a(QStringLiteral("subjects"), {}, args, QString(),
                    Testi::tr("Elenca gli argomenti predefiniti di settings.cfg."));
    if (const auto end = a.ended(ctx))
        return *end;
    if (!a.positionals().isEmpty())
        return usage(ctx, Testi::tr("subjects: argomenti in più"));
    const LoadedProviders r = load(ctx, ctx.prompter);
    for (const QByteArray& s : r.subjects)
        ctx.out(shown(s));
    return r.readable ? ExitOk : ExitFailed;
}

// Builds the message with the same code as deliver and queue add, then gathers three views of it:
// the count, the character ranges and the parts as they would be delivered. Both outputs are made
// from these.
int runParts(CliContext& ctx, const QStringList& args)
{
    const CliArgs a(
        QStringLiteral("parts"),
        messageOptions::options(messageOptions::Use::Show) +
            QList<CliOption>{{QStringLiteral("json"), QString(), Testi::tr("il risultato in JSON")}},
        args, Testi::tr("TESTO"),
        Testi::tr("Mostra in quanti SMS il gestore taglia il TESTO, dove finisce ognuno e le "
                  "richieste\nche gli verrebbero mandate. Non spedisce nulla."));
    if (const auto end = a.ended(ctx))
        return *end;
    // Owns the loaded providers as well as the message; the provider pointer and the message
    // reference taken below stay valid only while it lives.
    messageOptions::Built built;
    if (const auto failed =
            messageOptions::build(ctx, a, QStringLiteral("parts"), messageOptions::Use::Show, built))
        return *failed;
    const CProvider* provider = built.provider;
    const CSMS& m = built.message;

    const int count = provider->CountParts(m);
    // The page's colouring loop starts as if one character were done: a text of one character is
    // counted but not coloured.
    std::vector<PartRange> ranges;
    // An empty text still goes through AllParts; only a length of exactly 1 skips it, and then the
    // output has a count but no ranges.
    if (m.testo.size() != 1)
        ranges = provider->AllParts(m);

    QJsonArray rangesJson;
    for (const PartRange& pr : ranges)
        rangesJson.append(QJsonArray{pr.start, pr.end});
    QJsonArray parts;
    if (const auto* h = dynamic_cast<const CHttpProvider*>(provider)) {
        // These are the parts as prepared for delivery; here they are only described.
        for (const auto& p : h->DeliveryParts(m)) {
            // The request bytes are decoded by how the provider writes them: as UTF-8 for a UTF-8
            // or JSON provider, otherwise through text like the other fields. The wrong choice
            // would garble accented letters.
            QJsonObject o{
                {QStringLiteral("subject"), text(p.subject)},
                {QStringLiteral("text"), p.characters},
                {QStringLiteral("request"),
                 h->utf8 || h->jsonBody ? QString::fromUtf8(p.request) : text(p.request)},
            };
            // What the network makes of each part, where the provider counts by it.
            if (h->counterGsm) {
                o.insert(QStringLiteral("encoding"),
                         p.gsm7 ? QStringLiteral("GSM-7") : QStringLiteral("UCS-2"));
                o.insert(QStringLiteral("units"), p.units);
                // Left out when empty, so the key appears only when there are characters to name.
                if (!p.forcing.isEmpty())
                    o.insert(QStringLiteral("forcing"), p.forcing);
            }
            if (!p.headers.isEmpty()) {
                // A header that carries the login or the password is named, never shown.
                QJsonArray headers;
                for (const CHttpProvider::Header& hd : p.headers) {
                    const QString line = QString::fromUtf8(hd.line);
                    // section keeps what precedes the first colon: a secret line "Authorization:
                    // Basic abc" becomes "Authorization: (nascosto)". Since this happens while the
                    // objects are built, neither output can print the value.
                    headers.append(hd.secret ? line.section(u':', 0, 0) + QStringLiteral(": (nascosto)")
                                             : line);
                }
                o.insert(QStringLiteral("headers"), headers);
            }
            parts.append(o);
        }
    } else if (const auto* mail = dynamic_cast<const CMailProvider*>(provider)) {
        // A mail part has a body and a recipient where an HTTP part has a request, hence the
        // different keys.
        for (const auto& p : mail->DeliveryParts(m))
            parts.append(QJsonObject{{QStringLiteral("subject"), text(p.subject)},
                                     {QStringLiteral("body"), text(p.body)},
                                     {QStringLiteral("to"), text(p.to)}});
    }

    if (a.has(QStringLiteral("--json"))) {
        ctx.outJson(QJsonObject{{QStringLiteral("count"), count},
                                {QStringLiteral("ranges"), rangesJson},
                                {QStringLiteral("parts"), parts}});
        return ExitOk;
    }
    ctx.out(QStringLiteral("SMS: %1").arg(count));
    for (const PartRange& pr : ranges)
        ctx.out(QStringLiteral("intervallo %1-%2").arg(pr.start).arg(pr.end));
    // Reads back the objects built above, so the plain output shows the same parts as the JSON.
    // Numbering starts at 1 for the reader.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QJsonObject p = parts[i].toObject();
        ctx.out(QStringLiteral("parte %1").arg(i + 1));
        // The list fixes the order of printing, which a QJsonObject would not keep, and covers the
        // keys of both classes; those a part lacks are skipped.
        for (const QString& key :
             {QStringLiteral("subject"), QStringLiteral("text"), QStringLiteral("body"), QStringLiteral("to"),
              QStringLiteral("request"), QStringLiteral("encoding"), QStringLiteral("forcing")}) {
            if (p.contains(key))
                ctx.out(QStringLiteral("  %1: %2").arg(key, shown(p.value(key).toString())));
        }
        // Apart from the loop above because units is a number, and toString on a JSON number gives
        // an empty string.
        if (p.contains(u"units"))
            ctx.out(QStringLiteral("  units: %1").arg(p.value(u"units").toInt()));
        // A part without headers gives an empty array here, so the loop needs no check of its own.
        for (const QJsonValue& hd : p.value(u"headers").toArray())
            ctx.out(QStringLiteral("  header: %1").arg(shown(hd.toString())));
    }
    return ExitOk;
}
