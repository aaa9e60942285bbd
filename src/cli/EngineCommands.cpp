#include "cli/CliArgs.h"
#include "cli/CliContext.h"
#include "delivery/CurlHttpClient.h"
#include "delivery/Dispatcher.h"
#include "delivery/SendmailTransport.h"
#include "providers/CredentialSeal.h"
#include "providers/Credentials.h"
#include "providers/HttpClient.h"
#include "providers/LoadProviders.h"
#include "providers/MailTransport.h"
#include "records/Clock.h"
#include "records/Codec.h"
#include "records/ExitSignals.h"
#include "records/FolderLock.h"
#include "records/QueueStore.h"
#include "records/QuietHours.h"
#include "records/Registry.h"
#include "shell/CPreferenze.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <mutex>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(EngineCommands)
};
} // namespace

namespace {

int usage(CliContext& ctx, const QString& why)
{
    ctx.err(why);
    ctx.err(Testi::tr("vedi brevomatrix-cli --help"));
    return ExitUsage;
}

QString recipient(const Cellulare& c)
{
    return QStringLiteral("%1 +%2-%3-%4")
        .arg(shown(c.nome), shown(c.prefissoInt), shown(c.prefissoOp), shown(c.numero));
}

QString outcomeName(TentativoInvio::Esito e)
{
    switch (e) {
    case TentativoInvio::Spedito:
        return QStringLiteral("spedito");
    case TentativoInvio::Fallito:
        return QStringLiteral("fallito");
    case TentativoInvio::ProviderMancante:
        return QStringLiteral("provider mancante");
    case TentativoInvio::Interrotto:
        return QStringLiteral("interrotto");
    case TentativoInvio::Rinviato:
        return QStringLiteral("rinviato");
    }
    return {};
}

QString signalName(int sig)
{
    switch (sig) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QString::number(sig);
    }
}

} // namespace

namespace {

struct OpzioniSend
{
    const QString* partTimeout = nullptr; // --part-timeout's value when given
    bool json = false;
    bool watch = false;
};

struct EsitoGiro
{
    int codice = ExitOk;
    bool occupata = false;          // another process holds the folder: nothing was done
    std::optional<qint32> prossimo; // when the next pending message may go
};

// One delivery run over the due messages, with the folder held from the reading of the files to
// their last write.
EsitoGiro unGiro(CliContext& ctx, const OpzioniSend& o)
{
    const auto interrottoPrima = [&ctx] {
        ctx.err(Testi::tr("send: interrotto dal segnale %1 prima dell'invio: nulla è stato spedito")
                    .arg(signalName(ExitSignals::ricevuto())));
        return EsitoGiro{ExitFailed, false, std::nullopt};
    };
    FolderLock blocco(ctx.dir.absolutePath());
    if (!blocco.acquisisci()) {
        if (o.watch && blocco.occupata())
            return {ExitOk, true, std::nullopt};
        ctx.err(blocco.messaggioOccupata());
        return {ExitFailed, false, std::nullopt};
    }
    if (ExitSignals::ricevuto())
        return interrottoPrima();

    Registry registro;
    CPreferenze preferenze;
    preferenze.Carica(CPreferenze::kChiave, registro, ctx.prompter);
    const std::optional<int> partTimeout = partTimeoutMs(ctx, o.partTimeout, preferenze.tempoMassimoParte);
    if (!partTimeout)
        return {ExitUsage, false, std::nullopt};

    QueueStore coda(ctx.dir.absolutePath());
    const auto caricamento = coda.CaricaCode(ctx.prompter);
    if (caricamento.damaged())
        return {ExitFailed, false,
                std::nullopt}; // told already; nothing is sent from a queue that could not be read whole
    if (ExitSignals::ricevuto())
        return interrottoPrima();

    // Every outcome reaches the files at once: a kill loses nothing and sends nothing twice.
    coda.attivaSalvataggioContinuo(&ctx.prompter);

    const LoadedProviders providers =
        LoadProvidersFile(ctx.path(QStringLiteral("settings.cfg")), ctx.prompter);
    CredentialSeal protezione;
    Credentials credenziali(registro, protezione);
    ctx.usaPortachiavi(credenziali);

    Dispatcher dispatcher(coda, ctx.prompter, Clock::current());
    dispatcher.impostaProvider(providers.providers);
    dispatcher.impostaCredenziali(&credenziali);
    dispatcher.impostaOpzioni([&preferenze] {
        // One run and no more: no schedule, no hang-up of the user's line, nothing to close.
        OpzioniInvio o;
        o.NoFinestreErrore = preferenze.NoFinestreErrore != 0;
        o.ModalitaDebug = preferenze.ModalitaDebug != 0;
        o.timeout = preferenze.timeout;
        o.silenzio = preferenze.oreSilenzio();
        return o;
    });
    const SenderServices services(*partTimeout);

    int failures = 0;
    QJsonArray results;
    QObject::connect(&dispatcher, &Dispatcher::tentativo, &dispatcher, [&](const TentativoInvio& t) {
        if (t.esito != TentativoInvio::Spedito)
            ++failures;
        if (o.json) {
            QJsonObject j{{QStringLiteral("destinatario"), contactJson(t.messaggio.destinatario)},
                          {QStringLiteral("provider"), text(t.messaggio.provider)},
                          {QStringLiteral("esito"), outcomeName(t.esito)}};
            if (!t.motivo.isEmpty())
                j.insert(QStringLiteral("motivo"), t.motivo);
            results.append(j);
        } else {
            QStringList line{recipient(t.messaggio.destinatario), shown(t.messaggio.provider),
                             outcomeName(t.esito)};
            if (!t.motivo.isEmpty())
                line << QString(t.motivo).replace(u'\t', u' ').replace(u'\n', u' ');
            ctx.out(line.join(u'\t'));
        }
        // A watch's lines go to a log (the journal of the user service) as they happen, not when
        // a buffer fills.
        if (o.watch)
            std::fflush(stdout);
    });
    QObject::connect(&dispatcher, &Dispatcher::consegnato, &dispatcher, [&preferenze] { ++preferenze.hm; });

    // A signal gives up the message in flight at once and ends the run; the files are written below.
    ExitSignals segnali;
    QObject::connect(&segnali, &ExitSignals::uscitaRichiesta, &dispatcher,
                     [&dispatcher] { dispatcher.interrompi(); });

    // A signal that came while the files were read starts no run at all.
    if (!ExitSignals::ricevuto())
        dispatcher.AvviaInvio();
    while (!dispatcher.attendiFine(60'000)) {
    }
    // The outcomes reported by the worker are queued behind the end of the run.
    QCoreApplication::processEvents();

    const bool saved = coda.SalvaCode(ctx.prompter);
    preferenze.SalvaContatori(CPreferenze::kChiave, registro);
    if (o.json)
        ctx.outJson(results);
    std::fflush(stdout);
    EsitoGiro esito;
    esito.prossimo = dispatcher.prossimoInvio();

    if (const int sig = ExitSignals::ricevuto()) {
        int left = 0;
        {
            const qint32 now = Clock::current().now();
            std::lock_guard lock(coda.mutexCoda());
            for (const CSMS& m : coda.listaInAttesa)
                left += m.stato == CSMS::InAttesa && m.orario <= now ? 1 : 0;
        }
        if (left > 0) {
            ctx.err(Testi::tr("send: interrotto dal segnale %1: %n messaggi da spedire restano in coda",
                              nullptr, int(left))
                        .arg(signalName(sig)));
            esito.codice = ExitFailed;
            return esito;
        }
    }
    esito.codice = failures == 0 && saved && !dispatcher.fermatoPerSalvataggio() ? ExitOk : ExitFailed;
    return esito;
}

// How long a watch may sleep in one go: a suspended machine or a clock set by hand is noticed
// within this.
constexpr int kSonnoMassimoMs = 5 * 60 * 1000;

// Sleeps until ms have passed, the queue files or settings change, or a signal comes.
void dormi(CliContext& ctx, int ms)
{
    QEventLoop loop;
    QTimer sveglia;
    sveglia.setSingleShot(true);
    // A coarse timer may fire a twentieth early: a run before the time would find nothing to do.
    sveglia.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sveglia, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Several writes come together (a file, its journal, the lock): one wake-up for all of them.
    QTimer calma;
    calma.setSingleShot(true);
    calma.setInterval(200);
    QObject::connect(&calma, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Made after the run, so that its own writes do not wake it.
    QFileSystemWatcher osservatore;
    osservatore.addPath(ctx.dir.absolutePath());
    for (const QString& f : {QueueStore::kFilePending, QStringLiteral("settings.cfg")}) {
        if (QFileInfo::exists(ctx.path(f)))
            osservatore.addPath(ctx.path(f));
    }
    // The folder changes for other reasons too (the lock file of whoever takes it, temporary
    // files): only a change of what a run reads wakes it.
    const auto impronta = [&ctx] {
        QList<qint64> out;
        for (const QString& f : {QueueStore::kFilePending, QueueStore::kFileSent, QueueJournal::kNomeFile,
                                 QStringLiteral("settings.cfg")}) {
            const QFileInfo fi(ctx.path(f));
            out << fi.exists() << fi.size() << fi.lastModified().toMSecsSinceEpoch()
                << fi.metadataChangeTime().toMSecsSinceEpoch();
        }
        return out;
    };
    const QList<qint64> prima = impronta();
    const auto cambio = [&calma, &impronta, &prima] {
        if (!calma.isActive() && impronta() != prima)
            calma.start();
    };
    QObject::connect(&osservatore, &QFileSystemWatcher::directoryChanged, &loop, cambio);
    QObject::connect(&osservatore, &QFileSystemWatcher::fileChanged, &loop, cambio);
    ExitSignals segnali;
    QObject::connect(&segnali, &ExitSignals::uscitaRichiesta, &loop, &QEventLoop::quit);
    if (ExitSignals::ricevuto())
        return;
    sveglia.start(std::clamp(ms, 0, kSonnoMassimoMs));
    loop.exec();
}

} // namespace

// send: one delivery run over the due messages, as the program's "Invia ora!" does, with both queue
// files written after every change and at the end. With --watch, run after run: each message when
// it may go, the folder held only while a run delivers, so that the program and the other commands
// can work in between; while another holds it, the watch waits.
//
// SIGTERM, SIGINT and SIGHUP (noted from the first moment by main) stop it in order at any point:
// before the run nothing is sent; during the run the request or mail in flight is given up and
// its message stays pending; the files are written and the folder released in every case. With
// messages due left behind, the exit is 1; a watch stopped while it waits ends with 0.
int runSend(CliContext& ctx, const QStringList& args)
{
    const CliArgs a(
        QStringLiteral("send"),
        {{QStringLiteral("part-timeout"), QStringLiteral("S"),
          Testi::tr("secondi al massimo per lo scambio di una parte")},
         {QStringLiteral("json"), QString(), Testi::tr("gli esiti in JSON")},
         {QStringLiteral("watch"), QString(),
          Testi::tr("resta in esecuzione e spedisce ogni messaggio al suo orario")}},
        args, QString(),
        Testi::tr("Spedisce i messaggi in coda giunti al loro orario, come \"Invia ora!\".\n"
                  "Con --watch resta attivo: dorme fino al prossimo orario o a una modifica della "
                  "coda,\ntiene la cartella solo mentre spedisce e aspetta quando il programma la "
                  "tiene."));
    if (const auto end = a.ended(ctx))
        return *end;
    if (!a.positionals().isEmpty())
        return usage(ctx, Testi::tr("send: argomenti in più"));
    OpzioniSend o;
    const QString timeoutOption = a.value(QStringLiteral("--part-timeout"));
    o.partTimeout = a.has(QStringLiteral("--part-timeout")) ? &timeoutOption : nullptr;
    o.json = a.has(QStringLiteral("--json"));
    o.watch = a.has(QStringLiteral("--watch"));
    if (!o.watch)
        return unGiro(ctx, o).codice;

    bool dettoOccupata = false;
    while (!ExitSignals::ricevuto()) {
        const qint32 inizio = Clock::current().now();
        const EsitoGiro g = unGiro(ctx, o);
        if (g.codice == ExitUsage)
            return ExitUsage;
        if (ExitSignals::ricevuto())
            return g.codice;
        int attesaMs = kSonnoMassimoMs;
        if (g.occupata) {
            // The holder delivers; once it lets go, the files tell what is left.
            if (!dettoOccupata)
                ctx.err(Testi::tr("send --watch: la cartella è in uso da un altro processo, attendo"));
            dettoOccupata = true;
            attesaMs = 2000;
        } else {
            dettoOccupata = false;
            // A message that was due before the run and is still (its gateway missing, the files
            // not writable) waits for a change; any other from the start of its second on, which
            // the files' whole seconds may put just behind the run.
            if (g.prossimo && *g.prossimo >= inizio) {
                const qint64 ms = qint64(*g.prossimo) * 1000 - QDateTime::currentMSecsSinceEpoch();
                attesaMs = int(std::clamp<qint64>(ms + 20, 20, kSonnoMassimoMs));
            }
        }
        dormi(ctx, attesaMs);
    }
    return ExitOk;
}

// credentials: the stored logins and sealed passwords of the providers.
int runCredentials(CliContext& ctx, const QStringList& args)
{
    if (args.isEmpty())
        return usage(ctx, Testi::tr("credentials: indicare set, list o delete"));
    const QString sub = args.first();
    QList<CliOption> options;
    QString synopsis = QStringLiteral("PROVIDER");
    QString description;
    if (sub == QLatin1String("set")) {
        options = {{QStringLiteral("login"), QStringLiteral("LOGIN"), Testi::tr("il login da memorizzare")},
                   {QStringLiteral("password-stdin"), QString(),
                    Testi::tr("la password dalla prima riga dello standard input")}};
        description = Testi::tr("Memorizza login e password del gestore PROVIDER, come la finestra di "
                                "login;\nqueue add, deliver e parts li usano quando manca --login.");
    } else if (sub == QLatin1String("list")) {
        options = {{QStringLiteral("json"), QString(), Testi::tr("l'elenco in JSON")}};
        synopsis.clear();
        description = Testi::tr("Elenca i gestori con credenziali memorizzate, il loro login (mai "
                                "la password) e dove è la password: portachiavi (del desktop), "
                                "cifrata (nel file delle preferenze) o in chiaro (di una versione "
                                "vecchia).");
    } else if (sub == QLatin1String("delete")) {
        description = Testi::tr("Elimina le credenziali memorizzate del gestore PROVIDER.");
    } else {
        return usage(ctx, Testi::tr("credentials: comando sconosciuto %1").arg(sub));
    }
    const CliArgs a(QStringLiteral("credentials ") + sub, options, args.mid(1), synopsis, description);
    if (const auto end = a.ended(ctx))
        return *end;
    Registry registro;
    CredentialSeal protezione;
    Credentials credenziali(registro, protezione);
    ctx.usaPortachiavi(credenziali);

    if (sub == QLatin1String("list")) {
        if (!a.positionals().isEmpty())
            return usage(ctx, Testi::tr("credentials list: argomenti in più"));
        QJsonArray out;
        for (const QByteArray& p : credenziali.providers()) {
            // The login and where the password is kept: a password never leaves the store through
            // this tool, and listing reads none.
            const auto c = credenziali.descrivi(p);
            const QString login = c ? text(c->first) : QString();
            QString deposito;
            if (c) {
                switch (c->second) {
                case Credentials::Deposito::Keyring:
                    deposito = QStringLiteral("portachiavi");
                    break;
                case Credentials::Deposito::Sigillata:
                    deposito = QStringLiteral("cifrata");
                    break;
                case Credentials::Deposito::InChiaro:
                    deposito = QStringLiteral("in chiaro");
                    break;
                }
            }
            if (a.has(QStringLiteral("--json")))
                out.append(QJsonObject{{QStringLiteral("provider"), text(p)},
                                       {QStringLiteral("login"), login},
                                       {QStringLiteral("deposito"), deposito}});
            else
                ctx.out(shown(p) + u'\t' + shown(login) + u'\t' + deposito);
        }
        if (a.has(QStringLiteral("--json")))
            ctx.outJson(out);
        return ExitOk;
    }
    if (a.positionals().size() != 1)
        return usage(ctx, Testi::tr("credentials %1: indicare un solo PROVIDER").arg(sub));
    const QByteArray provider = codec::toWin1252(a.positionals().first());
    if (provider.isEmpty() || provider.contains('\\'))
        return usage(ctx, Testi::tr("credentials %1: nome di provider non valido").arg(sub));

    if (sub == QLatin1String("set")) {
        if (!a.has(QStringLiteral("--login")))
            return usage(ctx, Testi::tr("credentials set: manca --login"));
        const QByteArray login = codec::toWin1252(a.value(QStringLiteral("--login")));
        const QByteArray password =
            a.has(QStringLiteral("--password-stdin")) ? passwordFromStdin() : QByteArray();
        if (login.size() > Credentials::kMassimo || password.size() > Credentials::kMassimo) {
            ctx.err(Testi::tr("credentials set: login e password hanno al massimo %1 caratteri")
                        .arg(Credentials::kMassimo));
            return ExitFailed;
        }
        if (const auto failed = credenziali.memorizza(provider, login, password)) {
            ctx.err(*failed);
            return ExitFailed;
        }
        return ExitOk;
    }
    if (sub == QLatin1String("delete")) {
        if (!credenziali.elimina(provider)) {
            ctx.err(Testi::tr("credentials delete: nessuna credenziale per %1").arg(text(provider)));
            return ExitFailed;
        }
        return ExitOk;
    }
    return usage(ctx, Testi::tr("credentials: comando sconosciuto %1").arg(sub));
}

// prefs show / get / set: the preferences record as the program loads it; set changes one of those
// a script may change, with the checks of the preferences sheet.
int runPrefs(CliContext& ctx, const QStringList& args)
{
    const QString sub = args.isEmpty() ? QString() : args.first();
    if (sub != QLatin1String("show") && sub != QLatin1String("get") && sub != QLatin1String("set"))
        return usage(ctx, Testi::tr("prefs: indicare show, get o set"));
    QList<CliOption> options;
    QString synopsis, description;
    if (sub == QLatin1String("show")) {
        options = {{QStringLiteral("json"), QString(), Testi::tr("le preferenze in JSON")}};
        description = Testi::tr("Mostra le preferenze come il programma le legge.");
    } else if (sub == QLatin1String("get")) {
        synopsis = Testi::tr("NOME");
        description = Testi::tr("Mostra il valore di una preferenza (i nomi di prefs show).");
    } else {
        synopsis = QStringLiteral("NOME VALORE");
        description = Testi::tr(
            "Cambia una preferenza: le opzioni 0 o 1 (InviaCopiaMittente, SpedisciSecondoOrario, ...),\n"
            "timeout in secondi, OreSilenzioAttive 0 o 1, OreSilenzioDa e OreSilenzioA come HH:MM.");
    }
    const CliArgs a(QStringLiteral("prefs ") + sub, options, args.mid(1), synopsis, description);
    if (const auto end = a.ended(ctx))
        return *end;
    const QStringList pos = a.positionals();
    if (pos.size() != (sub == QLatin1String("show") ? 0 : sub == QLatin1String("get") ? 1 : 2))
        return usage(ctx, Testi::tr("prefs %1: argomenti errati").arg(sub));

    // The program keeps its preferences in memory and writes them whole: not behind its back.
    std::unique_ptr<FolderLock> blocco;
    if (sub == QLatin1String("set") && !(blocco = lockDataFolder(ctx)))
        return ExitFailed;

    Registry registro;
    CPreferenze p;
    const bool loaded = p.Carica(CPreferenze::kChiave, registro, ctx.prompter);

    if (sub == QLatin1String("set")) {
        const QString name = pos[0];
        const QString value = pos[1].trimmed();
        qint32* const flags[] = {&p.InviaCopiaMittente,    &p.EliminaTestoAccodato, &p.SpezzaSuSpazi,
                                 &p.ColoriDiversi,         &p.EliminaSpaziIniziali, &p.DisconnettiAuto,
                                 &p.SpedisciSecondoOrario, &p.NoFinestreErrore,     &p.ModalitaDebug,
                                 &p.InviaAppenaConnesso,   &p.ChiudiDopoInvio,      &p.NoControlloVersioni,
                                 &p.ConfermaEliminazione,  &p.OreSilenzioAttive};
        const char* const flagNames[] = {
            "InviaCopiaMittente",   "EliminaTestoAccodato", "SpezzaSuSpazi",         "ColoriDiversi",
            "EliminaSpaziIniziali", "DisconnettiAuto",      "SpedisciSecondoOrario", "NoFinestreErrore",
            "ModalitaDebug",        "InviaAppenaConnesso",  "ChiudiDopoInvio",       "NoControlloVersioni",
            "ConfermaEliminazione", "OreSilenzioAttive"};
        bool known = false;
        for (size_t i = 0; i < std::size(flags); ++i) {
            if (name != QLatin1String(flagNames[i]))
                continue;
            known = true;
            if (value != QLatin1String("0") && value != QLatin1String("1")) {
                ctx.err(Testi::tr("prefs set: %1 vale 0 o 1").arg(name));
                return ExitUsage;
            }
            *flags[i] = value == QLatin1String("1");
        }
        if (name == QLatin1String("timeout")) {
            known = true;
            bool ok = !value.isEmpty() && value.front().isDigit();
            const uint v = ok ? value.toUInt(&ok) : 0;
            if (!ok) {
                ctx.err(Testi::tr("prefs set: Digitare un numero intero positivo."));
                return ExitUsage;
            }
            p.timeout = v;
        }
        if (name == QLatin1String("OreSilenzioDa") || name == QLatin1String("OreSilenzioA")) {
            known = true;
            const std::optional<int> m = QuietHours::minuti(value);
            if (!m) {
                ctx.err(Testi::tr("prefs set: Digitare un orario nella forma HH:MM."));
                return ExitUsage;
            }
            (name == QLatin1String("OreSilenzioDa") ? p.OreSilenzioDa : p.OreSilenzioA) = quint32(*m);
        }
        if (!known) {
            ctx.err(Testi::tr("prefs set: %1 non è una preferenza che si può cambiare da qui").arg(name));
            return ExitUsage;
        }
        if (!loaded || !p.Salva(CPreferenze::kChiave, registro, ctx.prompter)) {
            ctx.err(Testi::tr("prefs set: preferenze non salvate"));
            return ExitFailed;
        }
        return ExitOk;
    }

    const QList<std::pair<const char*, QJsonValue>> fields{
        {"mittente.nome", text(p.mittente.nome)},
        {"mittente.intpref", text(p.mittente.prefissoInt)},
        {"mittente.oppref", text(p.mittente.prefissoOp)},
        {"mittente.numero", text(p.mittente.numero)},
        {"opzioni", QStringLiteral("0x%1").arg(p.opzioni(), 4, 16, QLatin1Char('0'))},
        {"InviaCopiaMittente", p.InviaCopiaMittente},
        {"EliminaTestoAccodato", p.EliminaTestoAccodato},
        {"SpezzaSuSpazi", p.SpezzaSuSpazi},
        {"ColoriDiversi", p.ColoriDiversi},
        {"EliminaSpaziIniziali", p.EliminaSpaziIniziali},
        {"DisconnettiAuto", p.DisconnettiAuto},
        {"SpedisciSecondoOrario", p.SpedisciSecondoOrario},
        {"NoFinestreErrore", p.NoFinestreErrore},
        {"ModalitaDebug", p.ModalitaDebug},
        {"InviaAppenaConnesso", p.InviaAppenaConnesso},
        {"ChiudiDopoInvio", p.ChiudiDopoInvio},
        {"NoControlloVersioni", p.NoControlloVersioni},
        {"ConfermaEliminazione", p.ConfermaEliminazione},
        {"IconaTaskBar", p.IconaTaskBar},
        {"IconaTrayBar", p.IconaTrayBar},
        {"StripOpz", QStringLiteral("0x%1").arg(p.stripOpz(), 2, 16, QLatin1Char('0'))},
        {"StripVisibile", p.StripOpz.StripVisibile},
        {"StripNascondiAuto", p.StripOpz.StripNascondiAuto},
        {"StripBordo", p.StripOpz.StripBordo},
        {"StripPrimoPiano", p.StripOpz.StripPrimoPiano},
        {"modello.provider", text(p.modello.provider)},
        {"modello.argomento", text(p.modello.argomento)},
        {"modello.nome", text(p.modello.destinatario.nome)},
        {"modello.nomeMittente", text(p.modello.nomeMittente)},
        {"modello.caratteriMax", p.modello.caratteriMax},
        {"timeout", qint64(p.timeout)},
        {"hm", qint64(p.hm)},
        {"CurVer", text(p.CurVer)},
        {"EnhancedSend", p.EnhancedSend},
        {"tempoMassimoParte", qint64(p.tempoMassimoParte)},
        {"OreSilenzioAttive", p.OreSilenzioAttive},
        {"OreSilenzioDa", QuietHours::testo(int(p.OreSilenzioDa))},
        {"OreSilenzioA", QuietHours::testo(int(p.OreSilenzioA))},
    };
    if (sub == QLatin1String("get")) {
        for (const auto& [name, value] : fields) {
            if (pos[0] == QLatin1String(name)) {
                ctx.out(shown(value.toVariant().toString()));
                return loaded ? ExitOk : ExitFailed;
            }
        }
        ctx.err(Testi::tr("prefs get: preferenza sconosciuta: %1").arg(pos[0]));
        return ExitUsage;
    }
    if (a.has(QStringLiteral("--json"))) {
        QJsonObject o;
        for (const auto& [name, value] : fields)
            o.insert(QLatin1String(name), value);
        ctx.outJson(o);
    } else {
        for (const auto& [name, value] : fields)
            ctx.out(QLatin1String(name) + u'\t' + shown(value.toVariant().toString()));
    }
    return loaded ? ExitOk : ExitFailed;
}
