#include "cli/CliArgs.h"
#include "cli/CliContext.h"
#include "cli/MessageOptions.h"
#include "delivery/DeliveryState.h"
#include "providers/LoadProviders.h"
#include "records/CheckedFile.h"
#include "records/Clock.h"
#include "records/Codec.h"
#include "records/FolderLock.h"
#include "records/LocalTime.h"
#include "records/QueueStore.h"
#include "records/QueueWriter.h"
#include "records/Registry.h"
#include "shell/CPreferenze.h"
#include "shell/InstanceChannel.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>

#include <map>
#include <memory>
#include <vector>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(QueueCommands)
};
} // namespace

namespace {

int usage(CliContext& ctx, const QString& why)
{
    ctx.err(why);
    ctx.err(Testi::tr("vedi brevomatrix-cli --help"));
    return ExitUsage;
}

// The store of a command that only reads: left for the end of the process to take back. Freeing
// 200,000 messages field by field costs a command about an eighth of its time, and nothing
// of it is needed after the command's answer.
QueueStore& storeDaLeggere(CliContext& ctx)
{
    static auto* const kept = new std::vector<std::unique_ptr<QueueStore>>;
    return *kept->emplace_back(std::make_unique<QueueStore>(ctx.dir.absolutePath()));
}

// A message's handle for the commands that name one. A list position would name another message
// as soon as one before it goes, and the files hold no number of their own (the journal's numbers
// start again at every load), so the handle is a hash of the record as the file keeps it, less its
// state: it stays the same across loads, rewrites, every change to other messages, and the
// enabling, disabling and failing of this one. The list takes part, so that a pending message
// and a sent one never share a handle. Records equal in every field but the state are told apart
// by their order among themselves ("-2" for the second, and so on); whichever of them a handle
// names, it names the same message.
std::vector<QString> messageIds(const CListaSMS& lista, char which)
{
    std::vector<QString> ids;
    ids.reserve(lista.size());
    std::map<QByteArray, int> seen;
    for (const CSMS& m : lista) {
        CSMS senzaStato = m;
        senzaStato.stato = 0;
        QByteArray bytes(1, which);
        queueWriter::accodaRecord(bytes, senzaStato);
        const QByteArray h = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).left(8).toHex();
        const int n = ++seen[h];
        ids.push_back(n == 1 ? QString::fromLatin1(h)
                             : QStringLiteral("%1-%2").arg(QString::fromLatin1(h)).arg(n));
    }
    return ids;
}

QJsonObject messageJson(const CSMS& m, const QString& id)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("orario"), qint64(m.orario)},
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
std::map<const CSMS*, DeliveryState::Attesa> attese(CliContext& ctx, const CListaSMS& pending)
{
    QuietPrompter quiet;
    Registry registro;
    CPreferenze preferenze;
    preferenze.Carica(CPreferenze::kChiave, registro, quiet);
    const LoadedProviders providers = LoadProvidersFile(ctx.path(QStringLiteral("settings.cfg")), quiet);
    DeliveryState stato(ctx.dir.absolutePath());
    stato.carica();
    const qint32 now = Clock::current().now();
    std::map<const CSMS*, DeliveryState::Attesa> out;
    for (const CSMS& m : pending) {
        if (m.stato != CSMS::InAttesa)
            continue;
        const DeliveryState::Attesa a = stato.orarioEffettivo(
            m, FindProvider(providers.providers, m.provider), preferenze.oreSilenzio(), now);
        if (a.orario != m.orario && a.orario > now)
            out.emplace(&m, a);
    }
    return out;
}

int list(CliContext& ctx, const CliArgs& a)
{
    noticeNewerData(ctx);
    QueueStore& store = storeDaLeggere(ctx);
    const auto loaded = store.CaricaCode(ctx.prompter, false);
    const bool sent = a.has(QStringLiteral("--sent"));
    const CListaSMS& lista = sent ? store.listaSpediti : store.listaInAttesa;
    const LocalTime ora; // the time zone once, not once per line
    const std::vector<QString> ids = messageIds(lista, sent ? 'S' : 'P');
    auto id = ids.begin();
    const auto held = sent ? std::map<const CSMS*, DeliveryState::Attesa>{} : attese(ctx, lista);
    if (a.has(QStringLiteral("--json"))) {
        QJsonArray out;
        for (const CSMS& m : lista) {
            QJsonObject o = messageJson(m, *id++);
            if (const auto it = held.find(&m); it != held.end()) {
                o.insert(QStringLiteral("orarioEffettivo"), qint64(it->second.orario));
                o.insert(QStringLiteral("motivoAttesa"), it->second.motivo);
            }
            out.append(o);
        }
        ctx.outJson(out);
    } else {
        for (const CSMS& m : lista) {
            QStringList line{*id++,
                             ora.at(m.orario).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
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
            ctx.out(line.join(u'	'));
        }
    }
    // A journal that could not be folded whole leaves either list in doubt.
    return (sent ? loaded.sentDamaged : loaded.pendingDamaged) || loaded.diarioDanneggiato ? ExitFailed
                                                                                           : ExitOk;
}

int handOver(CliContext& ctx, const FolderLock& lock, const QList<CSMS>& messages)
{
    using instanceChannel::Consegna;
    const Consegna c = instanceChannel::consegna(ctx.dir.absolutePath(),
                                                 std::vector<CSMS>(messages.begin(), messages.end()));
    switch (c.esito) {
    case Consegna::Accodati:
        return ExitOk;
    case Consegna::NessunProgramma:
        ctx.err(lock.messaggioOccupata());
        break;
    case Consegna::Rifiutati:
        ctx.err(Testi::tr("Il programma aperto sulla cartella non ha accodato i messaggi: %1").arg(c.errore));
        break;
    case Consegna::SenzaRisposta:
        ctx.err(
            Testi::tr("Il programma aperto sulla cartella non ha risposto in tempo: nessun messaggio è stato "
                      "accodato."));
        break;
    }
    return ExitFailed;
}

int add(CliContext& ctx, const CliArgs& a)
{
    // Built as parts and deliver build it: the provider's limit, the same refusals.
    messageOptions::Built built;
    if (const auto failed =
            messageOptions::build(ctx, a, QStringLiteral("queue add"), messageOptions::Use::Queue, built))
        return *failed;

    FolderLock lock(ctx.dir.absolutePath());
    if (!lock.acquisisci()) {
        // The program running on the folder queues them itself, as its page would; a command of
        // this tool holding it does not listen, and the folder stays refused.
        if (lock.occupata())
            return handOver(ctx, lock, built.messages);
        ctx.err(lock.messaggioOccupata());
        return ExitFailed;
    }
    QueueStore store(ctx.dir.absolutePath());
    if (store.CaricaCode(ctx.prompter).damaged())
        return ExitFailed; // told already; the program's start-up is the place to deal with damage
    // All or none: the files are written once, after every message is in.
    for (CSMS& m : built.messages)
        store.AggiungiMessaggio(m);
    return store.SalvaCode(ctx.prompter) ? ExitOk : ExitFailed;
}

enum class Action
{
    Remove,
    Retry,
    Enable,
    Disable
};

// queue remove/retry/enable/disable ID...: all named messages or none. Every handle is looked up and
// every refusal told before anything changes, so a script that named one wrong handle finds the
// queue as it was.
int manage(CliContext& ctx, const CliArgs& a, Action action, const QString& command)
{
    QStringList wanted;
    for (const QString& id : a.positionals()) {
        if (!wanted.contains(id))
            wanted << id;
    }
    if (wanted.isEmpty())
        return usage(ctx,
                     Testi::tr("%1: manca l'identificativo del messaggio (vedi queue list)").arg(command));

    const auto lock = lockDataFolder(ctx);
    if (!lock)
        return ExitFailed;
    QueueStore store(ctx.dir.absolutePath());
    if (store.CaricaCode(ctx.prompter).damaged())
        return ExitFailed; // told already; the program's start-up is the place to deal with damage

    struct Found
    {
        QueueStore::Nodo nodo;
        bool pending;
    };
    std::map<QString, Found> found;
    for (const bool pending : {true, false}) {
        CListaSMS& lista = pending ? store.listaInAttesa : store.listaSpediti;
        const std::vector<QString> ids = messageIds(lista, pending ? 'P' : 'S');
        auto id = ids.begin();
        for (auto it = lista.begin(); it != lista.end(); ++it, ++id)
            found.emplace(*id, Found{it, pending});
    }

    bool refused = false;
    const auto refuse = [&](const QString& id, const char* why) {
        ctx.err(QStringLiteral("%1: %2: %3").arg(command, id, Testi::tr(why)));
        refused = true;
    };
    for (const QString& id : wanted) {
        const auto f = found.find(id);
        if (f == found.end()) {
            refuse(id, "nessun messaggio con questo identificativo (vedi queue list)");
            continue;
        }
        const CSMS& m = *f->second.nodo;
        // As the queue page: a message being delivered is left alone.
        if (f->second.pending && m.stato == CSMS::InInvio)
            refuse(id, "il messaggio è in invio");
        else if (!f->second.pending && action != Action::Remove)
            refuse(id, "il messaggio è già stato spedito");
        else if (action == Action::Retry && m.stato != CSMS::Fallito)
            refuse(id, "il messaggio non è fallito");
    }
    if (refused) {
        ctx.err(Testi::tr("Nessun messaggio è stato modificato."));
        return ExitFailed;
    }

    std::vector<QueueStore::Nodo> pending, sent, retried;
    for (const QString& id : wanted) {
        const Found& f = found.at(id);
        (f.pending ? pending : sent).push_back(f.nodo);
    }
    switch (action) {
    case Action::Remove:
        store.RimuoviMolti(store.listaInAttesa, pending);
        store.RimuoviMolti(store.listaSpediti, sent);
        break;
    case Action::Enable:
    case Action::Disable:
        for (const QueueStore::Nodo& n : pending)
            n->stato = action == Action::Enable ? CSMS::InAttesa : CSMS::Disabilitato;
        store.ModificatiStati(pending);
        break;
    case Action::Retry: {
        // Planned now, it goes where a message queued now goes: after those already due.
        std::vector<CSMS> again;
        const qint32 now = Clock::current().now();
        for (const QueueStore::Nodo& n : pending) {
            again.push_back(*n);
            again.back().orario = now;
        }
        store.RimuoviMolti(store.listaInAttesa, pending);
        QObject::connect(&store, &QueueStore::messaggioAggiunto, &store,
                         [&retried](QueueStore::Nodo n) { retried.push_back(n); });
        for (CSMS& m : again)
            store.AggiungiMessaggio(m);
        break;
    }
    }
    if (!store.SalvaCode(ctx.prompter))
        return ExitFailed;
    if (action == Action::Retry) {
        // The time is part of the handle: each message's old one and its new one, in the order named.
        std::map<const CSMS*, QString> now;
        const std::vector<QString> ids = messageIds(store.listaInAttesa, 'P');
        auto id = ids.begin();
        for (const CSMS& m : store.listaInAttesa)
            now.emplace(&m, *id++);
        for (qsizetype i = 0; i < wanted.size(); ++i)
            ctx.out(wanted[i] + u' ' + now.at(&*retried[size_t(i)]));
    }
    return ExitOk;
}

int exportText(CliContext& ctx, const CliArgs& a)
{
    const QStringList pos = a.positionals();
    const bool pending = a.has(QStringLiteral("--pending"));
    if (pos.size() != 1 || pending == a.has(QStringLiteral("--sent")))
        return usage(ctx, Testi::tr("queue export: indicare --pending o --sent e un file"));
    QueueStore& store = storeDaLeggere(ctx);
    const auto loaded = store.CaricaCode(ctx.prompter, false);
    const QString dest = ctx.path(pos.first());
    checkedFile::ErroreScrittura errore;
    if (!checkedFile::scrivi(dest, (pending ? store.listaInAttesa : store.listaSpediti).testoEsportato(),
                             checkedFile::Sincronizza::Si, &errore)) {
        ctx.prompter.tell(
            errore.testo(Testi::tr("Impossibile creare il file di testo"), QFileInfo(dest).fileName()),
            QStringLiteral("Errore"), Prompter::Icon::Stop);
        return ExitFailed;
    }
    return loaded.damaged() ? ExitFailed : ExitOk;
}

int loadCheck(CliContext& ctx)
{
    QueueStore& store = storeDaLeggere(ctx);
    const auto r = store.CaricaCode(ctx.prompter, false);
    const auto fileLine = [&ctx](const QString& file, qsizetype count, bool damaged) {
        ctx.out(damaged ? Testi::tr("%1: %n messaggi, danneggiato", nullptr, int(count)).arg(file)
                        : Testi::tr("%1: %n messaggi", nullptr, int(count)).arg(file));
    };
    fileLine(QueueStore::kFilePending, store.listaInAttesa.size(), r.pendingDamaged);
    fileLine(QueueStore::kFileSent, store.listaSpediti.size(), r.sentDamaged);
    if (r.riattivati)
        ctx.out(Testi::tr("messaggi in invio riportati in attesa: %1").arg(r.riattivati));
    if (r.riparati)
        ctx.out(Testi::tr("messaggi inviati con stato errato corretti: %1").arg(r.riparati));
    return r.damaged() ? ExitFailed : ExitOk;
}

struct Managed
{
    const char* name;
    Action action;
    const char* description;
};

std::optional<Managed> managed(const QString& sub)
{
    static const Managed kManaged[] = {
        {"remove", Action::Remove,
         "Elimina i messaggi in coda o spediti indicati (ID come in queue list), tranne uno in invio."},
        {"retry", Action::Retry,
         "Rimette in attesa i messaggi falliti indicati, previsti per adesso; scrive per ciascuno\n"
         "l'identificativo vecchio e quello nuovo (l'orario fa parte dell'identificativo)."},
        {"enable", Action::Enable, "Abilita i messaggi in coda indicati (anche se falliti)."},
        {"disable", Action::Disable, "Disabilita i messaggi in coda indicati."},
    };
    for (const Managed& m : kManaged) {
        if (sub == QLatin1String(m.name))
            return m;
    }
    return std::nullopt;
}

} // namespace

int runQueue(CliContext& ctx, const QStringList& args)
{
    if (args.isEmpty())
        return usage(ctx, Testi::tr("queue: manca il sottocomando"));
    const QString sub = args.first();
    QList<CliOption> options;
    QString synopsis;
    QString description;
    if (sub == QLatin1String("list")) {
        options = {
            {QStringLiteral("sent"), QString(), Testi::tr("i messaggi spediti invece di quelli in coda")},
            {QStringLiteral("json"), QString(), Testi::tr("l'elenco in JSON")}};
        description = Testi::tr("Elenca i messaggi in coda (codaSMS.dat) o spediti (sentSMS.dat), "
                                "ciascuno con il suo\nidentificativo (ID), che non cambia quando "
                                "cambiano gli altri messaggi.");
    } else if (sub == QLatin1String("add")) {
        options = messageOptions::options(messageOptions::Use::Queue);
        synopsis = Testi::tr("TESTO");
        description = Testi::tr("Accoda un messaggio, come \"Accoda il/gli SMS\" della pagina di "
                                "composizione. \"-\" come TESTO\nlegge lo standard input. Con il "
                                "programma aperto sulla cartella, il messaggio è consegnato a lui,\n"
                                "che lo accoda come la sua pagina di composizione.");
    } else if (sub == QLatin1String("export")) {
        options = {{QStringLiteral("pending"), QString(), Testi::tr("i messaggi in coda")},
                   {QStringLiteral("sent"), QString(), Testi::tr("i messaggi spediti")}};
        synopsis = QStringLiteral("DEST");
        description = Testi::tr("Esporta come testo i messaggi in coda o spediti nel file DEST.");
    } else if (const auto m = managed(sub)) {
        synopsis = QStringLiteral("ID...");
        description = QString::fromLatin1(m->description);
    } else if (sub == QLatin1String("load-check")) {
        description = Testi::tr("Legge i due file della coda come all'avvio e dice che cosa contengono.");
    } else {
        return usage(ctx, Testi::tr("queue: sottocomando sconosciuto: %1").arg(sub));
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
    if (const auto m = managed(sub))
        return manage(ctx, a, m->action, QStringLiteral("queue ") + sub);
    if (sub == QLatin1String("load-check"))
        return a.positionals().isEmpty() ? loadCheck(ctx)
                                         : usage(ctx, Testi::tr("queue load-check: argomenti in più"));
    return usage(ctx, Testi::tr("queue: sottocomando sconosciuto: %1").arg(sub));
}
