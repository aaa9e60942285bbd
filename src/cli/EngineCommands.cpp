#include "cli/CliArgs.h"
#include "cli/CliContext.h"
#include "delivery/CDispatcher.h"
#include "delivery/CurlHttpClient.h"
#include "delivery/SendmailTransport.h"
#include "providers/Credenziali.h"
#include "providers/CredenzialiProtezione.h"
#include "providers/HttpClient.h"
#include "providers/LoadProviders.h"
#include "providers/MailTransport.h"
#include "records/BloccoCartella.h"
#include "records/CCodaStore.h"
#include "records/Clock.h"
#include "records/Codec.h"
#include "records/Registry.h"
#include "records/SegnaliUscita.h"
#include "shell/CPreferenze.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>

#include <csignal>
#include <mutex>

namespace {

int usage(CliContext& ctx, const QString& why)
{
    ctx.err(why);
    ctx.err(QStringLiteral("vedi brevomatrix-cli --help"));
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

// send: one delivery run over the due messages, as the program's "Invia ora!" does, with both queue
// files written after every change and at the end.
//
// SIGTERM, SIGINT and SIGHUP (noted from the first moment by main) stop it in order at any point:
// before the run nothing is sent; during the run the request or mail in flight is given up and
// its message stays pending; the files are written and the folder released in every case. With
// messages due left behind, the exit is 1.
int runSend(CliContext& ctx, const QStringList& args)
{
    SegnaliUscita segnali;
    const auto interrottoPrima = [&ctx] {
        ctx.err(QStringLiteral("send: interrotto dal segnale %1 prima dell'invio: nulla è stato spedito")
                    .arg(signalName(SegnaliUscita::ricevuto())));
        return ExitFailed;
    };

    const CliArgs a(
        QStringLiteral("send"),
        {{QStringLiteral("part-timeout"), QStringLiteral("S"),
          QStringLiteral("secondi al massimo per lo scambio di una parte")},
         {QStringLiteral("json"), QString(), QStringLiteral("gli esiti in JSON")}},
        args, QString(),
        QStringLiteral("Spedisce i messaggi in coda giunti al loro orario, come \"Invia ora!\"."));
    if (const auto end = a.ended(ctx))
        return *end;
    if (!a.positionals().isEmpty())
        return usage(ctx, QStringLiteral("send: argomenti in più"));
    const bool json = a.has(QStringLiteral("--json"));

    BloccoCartella blocco(ctx.dir.absolutePath());
    if (!blocco.acquisisci()) {
        ctx.err(blocco.messaggioOccupata());
        return ExitFailed;
    }
    if (SegnaliUscita::ricevuto())
        return interrottoPrima();

    Registry registro;
    CPreferenze preferenze;
    preferenze.Carica(CPreferenze::kChiave, registro, ctx.prompter);
    const QString timeoutOption = a.value(QStringLiteral("--part-timeout"));
    const std::optional<int> partTimeout =
        partTimeoutMs(ctx, a.has(QStringLiteral("--part-timeout")) ? &timeoutOption : nullptr,
                      preferenze.tempoMassimoParte);
    if (!partTimeout)
        return ExitUsage;

    CCodaStore coda(ctx.dir.absolutePath());
    const auto caricamento = coda.CaricaCode(ctx.prompter);
    if (caricamento.damaged())
        return ExitFailed; // told already; nothing is sent from a queue that could not be read whole
    if (SegnaliUscita::ricevuto())
        return interrottoPrima();

    // Every outcome reaches the files at once: a kill loses nothing and sends nothing twice.
    coda.attivaSalvataggioContinuo(&ctx.prompter);

    const LoadedProviders providers =
        LoadProvidersFile(ctx.path(QStringLiteral("settings.cfg")), ctx.prompter);
    CredenzialiProtezione protezione;
    Credenziali credenziali(registro, protezione);
    ctx.usaPortachiavi(credenziali);

    CDispatcher dispatcher(coda, ctx.prompter, Clock::current());
    dispatcher.impostaProvider(providers.providers);
    dispatcher.impostaCredenziali(&credenziali);
    dispatcher.impostaOpzioni([&preferenze] {
        // One run and no more: no schedule, no hang-up of the user's line, nothing to close.
        OpzioniInvio o;
        o.NoFinestreErrore = preferenze.NoFinestreErrore != 0;
        o.ModalitaDebug = preferenze.ModalitaDebug != 0;
        o.timeout = preferenze.timeout;
        return o;
    });
    const SenderServices services(dispatcher.prompterUi(), *partTimeout);

    int failures = 0;
    QJsonArray results;
    QObject::connect(&dispatcher, &CDispatcher::tentativo, &dispatcher, [&](const TentativoInvio& t) {
        if (t.esito != TentativoInvio::Spedito)
            ++failures;
        if (json) {
            QJsonObject o{{QStringLiteral("destinatario"), contactJson(t.messaggio.destinatario)},
                          {QStringLiteral("provider"), text(t.messaggio.provider)},
                          {QStringLiteral("esito"), outcomeName(t.esito)}};
            if (!t.motivo.isEmpty())
                o.insert(QStringLiteral("motivo"), t.motivo);
            results.append(o);
        } else {
            QStringList line{recipient(t.messaggio.destinatario), shown(t.messaggio.provider),
                             outcomeName(t.esito)};
            if (!t.motivo.isEmpty())
                line << QString(t.motivo).replace(u'\t', u' ').replace(u'\n', u' ');
            ctx.out(line.join(u'\t'));
        }
    });
    QObject::connect(&dispatcher, &CDispatcher::consegnato, &dispatcher, [&preferenze] { ++preferenze.hm; });

    // A signal gives up the message in flight at once and ends the run; the files are written below.
    QObject::connect(&segnali, &SegnaliUscita::uscitaRichiesta, &dispatcher,
                     [&dispatcher] { dispatcher.interrompi(); });

    // A signal that came while the files were read starts no run at all.
    if (!SegnaliUscita::ricevuto())
        dispatcher.AvviaInvio();
    while (!dispatcher.attendiFine(60'000)) {
    }
    // The outcomes reported by the worker are queued behind the end of the run.
    QCoreApplication::processEvents();

    const bool saved = coda.SalvaCode(ctx.prompter);
    preferenze.SalvaContatori(CPreferenze::kChiave, registro);
    if (json)
        ctx.outJson(results);

    if (const int sig = SegnaliUscita::ricevuto()) {
        int left = 0;
        {
            const qint32 now = Clock::current().now();
            std::lock_guard lock(coda.mutexCoda());
            for (const CSMS& m : coda.listaInAttesa)
                left += m.stato == CSMS::InAttesa && m.orario <= now ? 1 : 0;
        }
        if (left > 0) {
            ctx.err(QStringLiteral("send: interrotto dal segnale %1: %2 messaggi da spedire restano in coda")
                        .arg(signalName(sig))
                        .arg(left));
            return ExitFailed;
        }
    }
    return failures == 0 && saved && !dispatcher.fermatoPerSalvataggio() ? ExitOk : ExitFailed;
}

// credentials: the stored logins and sealed passwords of the providers.
int runCredentials(CliContext& ctx, const QStringList& args)
{
    if (args.isEmpty())
        return usage(ctx, QStringLiteral("credentials: indicare set, list o delete"));
    const QString sub = args.first();
    QList<CliOption> options;
    QString synopsis = QStringLiteral("PROVIDER");
    QString description;
    if (sub == QLatin1String("set")) {
        options = {
            {QStringLiteral("login"), QStringLiteral("LOGIN"), QStringLiteral("il login da memorizzare")},
            {QStringLiteral("password-stdin"), QString(),
             QStringLiteral("la password dalla prima riga dello standard input")}};
        description = QStringLiteral("Memorizza login e password del gestore PROVIDER, come la finestra di "
                                     "login;\nqueue add, deliver e parts li usano quando manca --login.");
    } else if (sub == QLatin1String("list")) {
        options = {{QStringLiteral("json"), QString(), QStringLiteral("l'elenco in JSON")}};
        synopsis.clear();
        description = QStringLiteral("Elenca i gestori con credenziali memorizzate, il loro login (mai "
                                     "la password) e dove è la password: portachiavi (del desktop), "
                                     "cifrata (nel file delle preferenze) o in chiaro (di una versione "
                                     "vecchia).");
    } else if (sub == QLatin1String("delete")) {
        description = QStringLiteral("Elimina le credenziali memorizzate del gestore PROVIDER.");
    } else {
        return usage(ctx, QStringLiteral("credentials: comando sconosciuto %1").arg(sub));
    }
    const CliArgs a(QStringLiteral("credentials ") + sub, options, args.mid(1), synopsis, description);
    if (const auto end = a.ended(ctx))
        return *end;
    Registry registro;
    CredenzialiProtezione protezione;
    Credenziali credenziali(registro, protezione);
    ctx.usaPortachiavi(credenziali);

    if (sub == QLatin1String("list")) {
        if (!a.positionals().isEmpty())
            return usage(ctx, QStringLiteral("credentials list: argomenti in più"));
        QJsonArray out;
        for (const QByteArray& p : credenziali.providers()) {
            // The login and where the password is kept: a password never leaves the store through
            // this tool, and listing reads none.
            const auto c = credenziali.descrivi(p);
            const QString login = c ? text(c->first) : QString();
            QString deposito;
            if (c) {
                switch (c->second) {
                case Credenziali::Deposito::Portachiavi:
                    deposito = QStringLiteral("portachiavi");
                    break;
                case Credenziali::Deposito::Sigillata:
                    deposito = QStringLiteral("cifrata");
                    break;
                case Credenziali::Deposito::InChiaro:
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
        return usage(ctx, QStringLiteral("credentials %1: indicare un solo PROVIDER").arg(sub));
    const QByteArray provider = codec::toWin1252(a.positionals().first());
    if (provider.isEmpty() || provider.contains('\\'))
        return usage(ctx, QStringLiteral("credentials %1: nome di provider non valido").arg(sub));

    if (sub == QLatin1String("set")) {
        if (!a.has(QStringLiteral("--login")))
            return usage(ctx, QStringLiteral("credentials set: manca --login"));
        const QByteArray login = codec::toWin1252(a.value(QStringLiteral("--login")));
        const QByteArray password =
            a.has(QStringLiteral("--password-stdin")) ? passwordFromStdin() : QByteArray();
        if (login.size() > Credenziali::kMassimo || password.size() > Credenziali::kMassimo) {
            ctx.err(QStringLiteral("credentials set: login e password hanno al massimo %1 caratteri")
                        .arg(Credenziali::kMassimo));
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
            ctx.err(QStringLiteral("credentials delete: nessuna credenziale per %1").arg(text(provider)));
            return ExitFailed;
        }
        return ExitOk;
    }
    return usage(ctx, QStringLiteral("credentials: comando sconosciuto %1").arg(sub));
}

// prefs show: the preferences record as the program loads it.
int runPrefs(CliContext& ctx, const QStringList& args)
{
    if (args.isEmpty() || args.first() != QLatin1String("show"))
        return usage(ctx, QStringLiteral("prefs: indicare show"));
    const CliArgs a(QStringLiteral("prefs show"),
                    {{QStringLiteral("json"), QString(), QStringLiteral("le preferenze in JSON")}},
                    args.mid(1), QString(),
                    QStringLiteral("Mostra le preferenze come il programma le legge."));
    if (const auto end = a.ended(ctx))
        return *end;
    Registry registro;
    CPreferenze p;
    const bool loaded = p.Carica(CPreferenze::kChiave, registro, ctx.prompter);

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
    };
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
