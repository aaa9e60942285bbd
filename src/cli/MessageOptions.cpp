/*
 * Turns the command line of the commands that show, deliver or queue an SMS into messages ready
 * for the caller. The option table and the builder share a Use value, and the builder reads back
 * by name the options the table declares. Control runs from argument checks, which touch no file,
 * to the provider, the address book, the login, the text and the length checks. A single template
 * message is filled along the way and at the end copied once per recipient. Errors are reported
 * where they are found, and the exit code goes back to the caller.
 */
#include "cli/MessageOptions.h"

#include "providers/CHttpProvider.h"

#include "cli/CliArgs.h"
#include "cli/CliContext.h"
#include "providers/CProvider.h"
#include "providers/CredentialSeal.h"
#include "providers/Credentials.h"
#include "providers/SubjectOverhead.h"
#include "records/CRubrica.h"
#include "records/CheckedFile.h"
#include "records/Codec.h"
#include "records/Registry.h"
#include "shell/CPreferenze.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(MessageOptions)
};
} // namespace

namespace messageOptions {

// The names here are the ones build() asks for with "--" in front, so a rename has to be made in
// both places. An entry with an empty second string is a plain switch, which build() tests with
// has() and whose value it does not read. The trailing bool marks an option that may be repeated:
// --to is repeatable except for Show, which works on one recipient.
QList<CliOption> options(Use use)
{
    QList<CliOption> o{
        {QStringLiteral("provider"), Testi::tr("GESTORE"), Testi::tr("il gestore di settings.cfg")},
        {QStringLiteral("max"), QStringLiteral("N"),
         Testi::tr("caratteri al massimo per SMS (altrimenti quelli del gestore)")},
        {QStringLiteral("subject"), Testi::tr("ARGOMENTO"), Testi::tr("l'argomento del messaggio")},
        {QStringLiteral("to"), Testi::tr("DESTINATARIO"),
         use == Use::Show
             ? Testi::tr("il destinatario: NOME,PREFINT,PREFOP,NUMERO oppure [NOME=]+NUMERO (E.164)")
             : Testi::tr("un destinatario: NOME,PREFINT,PREFOP,NUMERO oppure [NOME=]+NUMERO (E.164,\n"
                         "anche 00NUMERO); ripetibile, un messaggio per destinatario"),
         use != Use::Show},
        {QStringLiteral("sender"), Testi::tr("NOME"), Testi::tr("il nome del mittente")},
        {QStringLiteral("login"), QStringLiteral("LOGIN"),
         Testi::tr("il login per il gestore (altrimenti quello memorizzato)")},
    };
    // Queue alone gets the address book, the copy to the sender and the sending time. Show and
    // Deliver get --password-stdin in their place.
    if (use == Use::Queue) {
        o.append({QStringLiteral("contact"), Testi::tr("NOME"),
                  Testi::tr("un destinatario, per nome dalla rubrica (Rubrica.dat); ripetibile"), true});
        o.append({QStringLiteral("sender-copy"), QString(),
                  Testi::tr("accoda anche una copia al numero del mittente (preferenze)")});
        o.append({QStringLiteral("no-sender-copy"), QString(),
                  Testi::tr("nessuna copia al mittente, anche se le preferenze la chiedono")});
        o.append({QStringLiteral("at"), QStringLiteral("\"AAAA-MM-GG HH:MM[:SS]\""),
                  Testi::tr("l'orario di invio (altrimenti adesso)")});
    } else {
        o.append({QStringLiteral("password-stdin"), QString(),
                  Testi::tr("legge la password dalla prima riga dello standard input")});
    }
    o.append({QStringLiteral("no-space-break"), QString(), Testi::tr("spezza il testo anche a metà parola")});
    o.append({QStringLiteral("keep-leading-spaces"), QString(),
              Testi::tr("non elimina gli spazi all'inizio di ogni SMS")});
    o.append({QStringLiteral("strict"), QString(),
              Testi::tr("un carattere che il gestore non può portare è un errore, invece di \"?\"")});
    return o;
}

namespace {

const QString kDoesNotFit =
    Testi::tr("Argomento troppo lungo o lunghezza massima del messaggio troppo piccola...\nFai tu... ");

// Separators, and blanks where they are dropped, are never sent: a text of nothing else is empty.
bool nothingToSend(const CSMS& m)
{
    // NextPart moves start past whatever it drops before the first part. If that reaches the end
    // of the text, no part has any content. An empty text gives 0 >= 0 and so counts as nothing to
    // send too.
    int start = 0;
    int end = -1;
    m.NextPart(start, end, 0);
    return start >= m.testo.size();
}

} // namespace

// Returns std::nullopt when the caller may go on, otherwise the exit code to end with, the reason
// having been reported already. ExitUsage stands for a malformed command line, ExitFailed for a
// well-formed one that cannot be carried out. On failure out may be partly filled, even with some
// messages, so it must not be used then.
std::optional<int> build(CliContext& ctx, const CliArgs& a, const QString& command, Use use, Built& out)
{
    const auto usage = [&](const QString& why) {
        ctx.err(command + QStringLiteral(": ") + why);
        ctx.err(Testi::tr("vedi brevomatrix-cli %1 --help").arg(command));
        return ExitUsage;
    };
    const QStringList pos = a.positionals();
    if (pos.size() != 1)
        return usage(Testi::tr("indicare un solo TESTO"));
    if (!a.has(QStringLiteral("--provider")))
        return usage(Testi::tr("manca --provider"));
    const bool fromBook = a.has(QStringLiteral("--contact"));
    // Queue insists on a recipient. The other uses may go without one, which is why the recipient
    // list can still be empty further down.
    if (use == Use::Queue && !a.has(QStringLiteral("--to")) && !fromBook)
        return usage(Testi::tr("indicare --to oppure --contact"));
    if (a.has(QStringLiteral("--sender-copy")) && a.has(QStringLiteral("--no-sender-copy")))
        return usage(Testi::tr("indicare --sender-copy oppure --no-sender-copy"));
    const bool passwordFromInput = a.has(QStringLiteral("--password-stdin"));
    // Both would read the same standard input, whose first line is taken by the password.
    if (passwordFromInput && pos.first() == QLatin1String("-"))
        return usage(Testi::tr("con --password-stdin il TESTO non può essere \"-\""));

    CSMS& m = out.message;
    // Recipients in the order given, --to and --contact mixed; the contacts are looked up below.
    const auto given = a.inOrder({QStringLiteral("--to"), QStringLiteral("--contact")});
    // Runs parallel to given, index by index. A contact holds its place with nullopt until the
    // book is read: --to A --contact B --to C gives A, nullopt, C here and A, B, C after the
    // lookup. Skipping the placeholder would put contacts on the wrong entries.
    QList<std::optional<Cellulare>> recipients;
    for (const auto& [name, value] : given) {
        if (name == QLatin1String("--contact")) {
            recipients.append(std::nullopt);
            continue;
        }
        const auto c = recipientArgument(value);
        if (!c)
            return usage(c.error());
        recipients.append(*c);
    }
    if (a.has(QStringLiteral("--at"))) {
        const auto t = timeArgument(a.value(QStringLiteral("--at")));
        if (!t && t.error() == TimeArgumentError::OutOfRange)
            return usage(Testi::tr("--at è fuori dall'intervallo di date che i file possono contenere "
                                   "(dal 1970-01-01 00:00:00 al 2038-01-19 03:14:07 UTC)"));
        if (!t)
            return usage(Testi::tr("--at vuole \"AAAA-MM-GG HH:MM[:SS]\""));
        m.orario = *t;
    }
    // Stays empty when --max is absent, so that the provider's own limit can take over below. Text
    // such as "12a", a number too big for int, 0 and negatives are all refused.
    std::optional<int> max;
    if (a.has(QStringLiteral("--max"))) {
        bool ok = false;
        max = a.value(QStringLiteral("--max")).toInt(&ok);
        if (!ok || *max <= 0)
            return usage(Testi::tr("--max vuole un numero positivo"));
    }

    out.providers = LoadProvidersFile(ctx.path(QStringLiteral("settings.cfg")), ctx.prompter);
    // The name is converted to Windows-1252 first, the encoding in which the other texts of the
    // message are kept as well.
    out.provider =
        FindProvider(out.providers.providers, codec::toWin1252(a.value(QStringLiteral("--provider"))));
    if (!out.provider) {
        ctx.err(
            Testi::tr("%1: nessun gestore di nome %2").arg(command, a.value(QStringLiteral("--provider"))));
        return ExitFailed;
    }
    if (fromBook) {
        CRubrica rubrica;
        const QString book = ctx.path(QStringLiteral("Rubrica.dat"));
        // A missing book is no error in itself: rubrica stays empty and the first contact looked
        // up is reported as not found. A book that exists but fails to load stops the command.
        if (!checkedFile::mancante(book) && !rubrica.CaricaRubrica(book, QStringLiteral("dat"), ctx.prompter))
            return ExitFailed; // told already: a contact of the unread part may be the one asked for
        for (qsizetype i = 0; i < given.size(); ++i) {
            if (given[i].first != QLatin1String("--contact"))
                continue;
            const QString& wanted = given[i].second;
            // Upper and lower case are not told apart, and if several entries share a name the
            // first in book order is taken.
            const auto it = std::find_if(rubrica.begin(), rubrica.end(), [&](const Cellulare& c) {
                return text(c.nome).compare(wanted, Qt::CaseInsensitive) == 0;
            });
            if (it == rubrica.end()) {
                ctx.err(Testi::tr("%1: nessun contatto di nome %2").arg(command, wanted));
                return ExitFailed;
            }
            recipients[i] = *it;
        }
    }
    // Each placeholder has been filled by now, so the dereference holds. The length checks below
    // run on m, hence with the first recipient in place.
    if (!recipients.isEmpty())
        m.destinatario = *recipients.first();

    m.provider = out.provider->name;
    m.caratteriMax = max.value_or(out.provider->chars);
    m.argomento = codec::toWin1252(a.value(QStringLiteral("--subject")));
    m.nomeMittente = codec::toWin1252(a.value(QStringLiteral("--sender")));
    m.login = codec::toWin1252(a.value(QStringLiteral("--login")));
    // Both behaviours are on by default and the switches turn them off, hence the negations.
    m.spezzaSuSpazi = !a.has(QStringLiteral("--no-space-break"));
    m.eliminaSpaziIniziali = !a.has(QStringLiteral("--keep-leading-spaces"));

    // As the page's check before queuing: without a login of its own the message carries the
    // stored pair, and with none stored nothing goes out (the page would ask for one).
    if (out.provider->needsLogin && !a.has(QStringLiteral("--login"))) {
        Registry registro;
        CredentialSeal protezione;
        Credentials credenziali(registro, protezione);
        ctx.usaPortachiavi(credenziali);
        // Tells two empty results apart: with a reason in why the store could not be read, which
        // is an error for Show as well; without one there is simply no stored pair.
        QString why;
        const auto stored = credenziali.leggi(out.provider->name, &why);
        if (!stored && !why.isEmpty()) {
            ctx.err(command + QStringLiteral(": ") + why);
            return ExitFailed;
        }
        // One non-empty half is enough to use the pair. A pair with both halves empty is treated
        // as if nothing were stored.
        if (stored && (!stored->login.isEmpty() || !stored->password.isEmpty())) {
            m.login = stored->login;
            // parts prints the requests: a stored password never leaves the store through this tool.
            m.password = use == Use::Show ? QByteArray(stored->password.size(), '*') : stored->password;
        } else if (use != Use::Show) { // parts sends nothing: it shows the requests with an empty login
            ctx.err(Testi::tr("%1: il gestore %2 vuole login e password, e non ce ne sono di memorizzati: "
                              "memorizzali con brevomatrix-cli credentials set \"%2\" --login LOGIN "
                              "--password-stdin (la password sulla prima riga dello standard input), "
                              "oppure indica --login")
                        .arg(command, text(out.provider->name)));
            return ExitFailed;
        }
    }
    // Has to come after the stored pair, since it replaces that password and leaves the stored
    // login in place. With --login the stored pair is not consulted at all, so the password comes
    // from here or stays as it was.
    if (passwordFromInput)
        m.password = passwordFromStdin();

    QStringList unsendable;
    QString full;
    m.testo = textArgument(pos.first(), true, &unsendable, &full);
    // A UTF-8 gateway carries every character of the text; the queue keeps them beside its files.
    const auto* http = dynamic_cast<const CHttpProvider*>(out.provider);
    // Clearing the list also silences the warnings and keeps --strict from refusing a text this
    // gateway can carry. For a provider that is not an HTTP one the cast gives null and the list
    // stands.
    if (!unsendable.isEmpty() && http && (http->utf8 || http->jsonBody)) {
        m.testoEsteso = full;
        unsendable.clear();
    }
    // Reported with or without --strict; without it the message goes on with its replaced
    // characters.
    for (const QString& line : unsendable)
        ctx.err(command + QStringLiteral(": ") + line);
    if (!unsendable.isEmpty() && a.has(QStringLiteral("--strict"))) {
        ctx.err(Testi::tr("%1: il testo ha caratteri che il gestore non può portare (--strict): %2")
                    .arg(command, use == Use::Queue     ? Testi::tr("nulla è stato accodato")
                                  : use == Use::Deliver ? Testi::tr("nulla è stato spedito")
                                                        : Testi::tr("nessun SMS mostrato")));
        return ExitFailed;
    }

    // The composition page neither shows nor queues a message whose subject leaves no room for text.
    if (m.caratteriMax < SubjectOverhead(m, QByteArray(), 0, 0)) {
        ctx.prompter.tell(kDoesNotFit, QStringLiteral("Attenzione"), Prompter::Icon::Warning);
        return ExitFailed;
    }
    // Show takes its result from out.message. out.messages stays empty, and a text with nothing to
    // send is accepted.
    if (use == Use::Show)
        return std::nullopt;
    // Handed over for delivery, such a text would be reported delivered with nothing sent.
    if (nothingToSend(m)) {
        ctx.prompter.tell(Testi::tr("Testo vuoto"), QStringLiteral("Attenzione"), Prompter::Icon::Warning);
        return ExitFailed;
    }
    // A subject exactly as long as the maximum, a maximum of 0 ("#chars=abc"), or a numbered subject
    // that leaves a later part no room: the parts would not carry the whole text.
    if (!out.provider->DeliversWholeText(m)) {
        ctx.prompter.tell(kDoesNotFit, QStringLiteral("Attenzione"), Prompter::Icon::Warning);
        return ExitFailed;
    }

    // One message per recipient, in the order given, all alike but for the recipient.
    if (recipients.isEmpty())
        recipients.append(m.destinatario);
    for (const std::optional<Cellulare>& c : recipients) {
        CSMS copy = m;
        copy.destinatario = *c;
        out.messages.append(copy);
    }
    // The page's copy to the user's own number: once, however many recipients, last.
    if (use == Use::Queue) {
        Registry registro;
        CPreferenze preferenze;
        bool copy = a.has(QStringLiteral("--sender-copy"));
        // An explicit switch wins over the preference. With neither given the preference decides;
        // with --sender-copy the preferences are still loaded, because the sender's number is in
        // them; with --no-sender-copy they are not read.
        if (!copy && !a.has(QStringLiteral("--no-sender-copy"))) {
            preferenze.Carica(CPreferenze::kChiave, registro, ctx.prompter);
            copy = preferenze.InviaCopiaMittente != 0;
        } else if (copy) {
            preferenze.Carica(CPreferenze::kChiave, registro, ctx.prompter);
        }
        if (copy) {
            // Fails the whole command although the recipients' messages are already in
            // out.messages; the caller has to drop them on this exit code for "nothing queued" to
            // be true.
            if (preferenze.mittente.numero.isEmpty()) {
                ctx.err(Testi::tr("%1: la copia al mittente vuole il suo numero nelle preferenze "
                                  "(mittente): nulla è stato accodato; --no-sender-copy la toglie")
                            .arg(command));
                return ExitFailed;
            }
            // Made from the template, so it has the same text, time and credentials as the rest.
            // Two recipients with the copy on give three messages.
            CSMS toSender = m;
            toSender.destinatario = preferenze.mittente;
            out.messages.append(toSender);
        }
    }
    return std::nullopt;
}

} // namespace messageOptions
