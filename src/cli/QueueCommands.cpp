#include "cli/CliArgs.h"
#include "cli/CliContext.h"
#include "cli/MessageOptions.h"
#include "delivery/RegoleInvio.h"
#include "providers/LoadProviders.h"
#include "records/BloccoCartella.h"
#include "records/CCodaStore.h"
#include "records/Clock.h"
#include "records/Codec.h"
#include "records/FileSicuro.h"
#include "records/OraLocale.h"
#include "records/Registry.h"
#include "shell/CPreferenze.h"

#include <QJsonArray>
#include <QJsonObject>

#include <map>

namespace {

int usage(CliContext& ctx, const QString& why)
{
    ctx.err(why);
    ctx.err(QStringLiteral("vedi brevomatrix-cli --help"));
    return ExitUsage;
}

QJsonObject messageJson(const CSMS& m)
{
    return QJsonObject{{QStringLiteral("orario"), qint64(m.orario)},
                       {QStringLiteral("stato"), int(m.stato)},
                       {QStringLiteral("destinatario"), contactJson(m.destinatario)},
                       {QStringLiteral("provider"), text(m.provider)},
                       {QStringLiteral("argomento"), text(m.argomento)},
                       {QStringLiteral("testo"), text(m.testo)},
                       {QStringLiteral("caratteriMax"), m.caratteriMax},
                       {QStringLiteral("spezzaSuSpazi"), m.spezzaSuSpazi},
                       {QStringLiteral("eliminaSpaziIniziali"), m.eliminaSpaziIniziali},
                       {QStringLiteral("nomeMittente"), text(m.nomeMittente)},
                       {QStringLiteral("login"), text(m.login)},
                       {QStringLiteral("hasPassword"), !m.password.isEmpty()}};
}

QString stateName(quint8 s)
{
    static const char* names[] = {"Disabilitato", "InAttesa", "Fallito", "InInvio", "Spedito"};
    return s < 5 ? QString::fromLatin1(names[s]) : QString::number(s);
}

// Boxes nobody is to see: a listing says nothing about a settings.cfg it only peeks into.
class QuietPrompter : public Prompter
{
public:
    Answer ask(const QString&, const QString&, Icon, Buttons buttons) override
    {
        return buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    }
    std::optional<QString> chooseFile(const FileRequest&) override { return std::nullopt; }
};

// When each pending message may really go, for those that wait past their planned time: the
// quiet hours, a gateway's limit, the pause before a new try; by the pending list's nodes.
std::map<const CSMS*, StatoInvii::Attesa> attese(CliContext& ctx, const CListaSMS& pending)
{
    QuietPrompter quiet;
    Registry registro;
    CPreferenze preferenze;
    preferenze.Carica(CPreferenze::kChiave, registro, quiet);
    const LoadedProviders providers = LoadProvidersFile(ctx.path(QStringLiteral("settings.cfg")), quiet);
    StatoInvii stato(ctx.dir.absolutePath());
    stato.carica();
    const qint32 now = Clock::current().now();
    std::map<const CSMS*, StatoInvii::Attesa> out;
    for (const CSMS& m : pending) {
        if (m.stato != CSMS::InAttesa)
            continue;
        const StatoInvii::Attesa a = stato.orarioEffettivo(m, FindProvider(providers.providers, m.provider),
                                                           preferenze.oreSilenzio(), now);
        if (a.orario != m.orario && a.orario > now)
            out.emplace(&m, a);
    }
    return out;
}

int list(CliContext& ctx, const CliArgs& a)
{
    CCodaStore store(ctx.dir.absolutePath());
    const auto loaded = store.CaricaCode(ctx.prompter, false);
    const bool sent = a.has(QStringLiteral("--sent"));
    const CListaSMS& lista = sent ? store.listaSpediti : store.listaInAttesa;
    const OraLocale ora; // the time zone once, not once per line
    const auto held = sent ? std::map<const CSMS*, StatoInvii::Attesa>{} : attese(ctx, lista);
    if (a.has(QStringLiteral("--json"))) {
        QJsonArray out;
        for (const CSMS& m : lista) {
            QJsonObject o = messageJson(m);
            if (const auto it = held.find(&m); it != held.end()) {
                o.insert(QStringLiteral("orarioEffettivo"), qint64(it->second.orario));
                o.insert(QStringLiteral("motivoAttesa"), it->second.motivo);
            }
            out.append(o);
        }
        ctx.outJson(out);
    } else {
        for (const CSMS& m : lista) {
            QStringList line{ora.at(m.orario).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                             stateName(m.stato),
                             shown(m.destinatario.nome),
                             QStringLiteral("+%1-%2-%3")
                                 .arg(shown(m.destinatario.prefissoInt), shown(m.destinatario.prefissoOp),
                                      shown(m.destinatario.numero)),
                             shown(m.provider),
                             shown(m.testo)};
            // Held back past its time: when it goes, and why, after the columns scripts know.
            if (const auto it = held.find(&m); it != held.end())
                line << ora.at(it->second.orario).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                     << it->second.motivo;
            ctx.out(line.join(u'\t'));
        }
    }
    // A journal that could not be folded whole leaves either list in doubt.
    return (sent ? loaded.sentDamaged : loaded.pendingDamaged) || loaded.diarioDanneggiato ? ExitFailed
                                                                                           : ExitOk;
}

int add(CliContext& ctx, const CliArgs& a)
{
    // Built as parts and deliver build it: the provider's limit, the same refusals.
    messageOptions::Built built;
    if (const auto failed =
            messageOptions::build(ctx, a, QStringLiteral("queue add"), messageOptions::Use::Queue, built))
        return *failed;

    const auto lock = lockDataFolder(ctx);
    if (!lock)
        return ExitFailed;
    CCodaStore store(ctx.dir.absolutePath());
    if (store.CaricaCode(ctx.prompter).damaged())
        return ExitFailed; // told already; the program's start-up is the place to deal with damage
    // All or none: the files are written once, after every message is in.
    for (CSMS& m : built.messages)
        store.AggiungiMessaggio(m);
    return store.SalvaCode(ctx.prompter) ? ExitOk : ExitFailed;
}

int exportText(CliContext& ctx, const CliArgs& a)
{
    const QStringList pos = a.positionals();
    const bool pending = a.has(QStringLiteral("--pending"));
    if (pos.size() != 1 || pending == a.has(QStringLiteral("--sent")))
        return usage(ctx, QStringLiteral("queue export: indicare --pending o --sent e un file"));
    CCodaStore store(ctx.dir.absolutePath());
    const auto loaded = store.CaricaCode(ctx.prompter, false);
    const QString dest = ctx.path(pos.first());
    fileSicuro::ErroreScrittura errore;
    if (!fileSicuro::scrivi(dest, (pending ? store.listaInAttesa : store.listaSpediti).testoEsportato(),
                            fileSicuro::Sincronizza::Si, &errore)) {
        ctx.prompter.tell(
            errore.testo(QStringLiteral("Impossibile creare il file di testo"), QFileInfo(dest).fileName()),
            QStringLiteral("Errore"), Prompter::Icon::Stop);
        return ExitFailed;
    }
    return loaded.damaged() ? ExitFailed : ExitOk;
}

int loadCheck(CliContext& ctx)
{
    CCodaStore store(ctx.dir.absolutePath());
    const auto r = store.CaricaCode(ctx.prompter, false);
    ctx.out(QStringLiteral("%1: %2 messaggi%3")
                .arg(CCodaStore::kFilePending)
                .arg(store.listaInAttesa.size())
                .arg(r.pendingDamaged ? QStringLiteral(", danneggiato") : QString()));
    ctx.out(QStringLiteral("%1: %2 messaggi%3")
                .arg(CCodaStore::kFileSent)
                .arg(store.listaSpediti.size())
                .arg(r.sentDamaged ? QStringLiteral(", danneggiato") : QString()));
    if (r.riattivati)
        ctx.out(QStringLiteral("messaggi in invio riportati in attesa: %1").arg(r.riattivati));
    if (r.riparati)
        ctx.out(QStringLiteral("messaggi inviati con stato errato corretti: %1").arg(r.riparati));
    return r.damaged() ? ExitFailed : ExitOk;
}

} // namespace

int runQueue(CliContext& ctx, const QStringList& args)
{
    if (args.isEmpty())
        return usage(ctx, QStringLiteral("queue: manca il sottocomando"));
    const QString sub = args.first();
    QList<CliOption> options;
    QString synopsis;
    QString description;
    if (sub == QLatin1String("list")) {
        options = {{QStringLiteral("sent"), QString(),
                    QStringLiteral("i messaggi spediti invece di quelli in coda")},
                   {QStringLiteral("json"), QString(), QStringLiteral("l'elenco in JSON")}};
        description = QStringLiteral("Elenca i messaggi in coda (codaSMS.dat) o spediti (sentSMS.dat).");
    } else if (sub == QLatin1String("add")) {
        options = messageOptions::options(messageOptions::Use::Queue);
        synopsis = QStringLiteral("TESTO");
        description = QStringLiteral("Accoda un messaggio, come \"Accoda il/gli SMS\" della pagina di "
                                     "composizione. \"-\" come TESTO\nlegge lo standard input.");
    } else if (sub == QLatin1String("export")) {
        options = {{QStringLiteral("pending"), QString(), QStringLiteral("i messaggi in coda")},
                   {QStringLiteral("sent"), QString(), QStringLiteral("i messaggi spediti")}};
        synopsis = QStringLiteral("DEST");
        description = QStringLiteral("Esporta come testo i messaggi in coda o spediti nel file DEST.");
    } else if (sub == QLatin1String("load-check")) {
        description =
            QStringLiteral("Legge i due file della coda come all'avvio e dice che cosa contengono.");
    } else {
        return usage(ctx, QStringLiteral("queue: sottocomando sconosciuto: %1").arg(sub));
    }
    const CliArgs a(QStringLiteral("queue ") + sub, options, args.mid(1), synopsis, description);
    if (const auto end = a.ended(ctx))
        return *end;
    if (sub == QLatin1String("list"))
        return list(ctx, a);
    if (sub == QLatin1String("add"))
        return add(ctx, a);
    if (sub == QLatin1String("export"))
        return exportText(ctx, a);
    if (sub == QLatin1String("load-check"))
        return a.positionals().isEmpty() ? loadCheck(ctx)
                                         : usage(ctx, QStringLiteral("queue load-check: argomenti in più"));
    return usage(ctx, QStringLiteral("queue: sottocomando sconosciuto: %1").arg(sub));
}
