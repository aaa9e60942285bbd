/*
 * Gives the commands their shared ground: lines and JSON on stdout and stderr, arguments turned
 * into records, and the lock, time limit and senders a delivery needs. Text comes in as UTF-8, is
 * checked and split as QString and goes into records as Windows-1252; text() and shown() lead back
 * from there to the output. Parsers hand a refusal back to the caller as a value, while
 * lockDataFolder and partTimeoutMs print the reason themselves and return nothing. A delivering
 * command takes the lock first, then works out the time limit, and builds SenderServices with it
 * before the run starts.
 */
#include "cli/CliContext.h"

#include "delivery/CurlHttpClient.h"
#include "delivery/DesktopKeyring.h"
#include "delivery/KeyringModule.h"
#include "delivery/SendmailTransport.h"
#include "providers/Credentials.h"
#include "providers/HttpClient.h"
#include "providers/MailTransport.h"
#include "records/Cellulare.h"
#include "records/Codec.h"
#include "records/FolderLock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(CliContext)
};
} // namespace

// The store gets a bare pointer and a callback that captures this context, so the context must
// outlive the credentials. The shared pointer kept here owns the keyring; a later call reuses it,
// or tries again if none was opened.
void CliContext::usaPortachiavi(Credentials& credenziali)
{
    if (!portachiavi && DesktopKeyring::busDiSessione())
        portachiavi = keyringModule::open(DesktopKeyring::kAttesa);
    credenziali.impostaPortachiavi(portachiavi.get(), [this](const QString& testo) { err(testo); });
}

Prompter::Answer StderrPrompter::ask(const QString& text, const QString& caption, Icon, Buttons buttons)
{
    // Plain Ok boxes are counted too, not just questions.
    ++m_count;
    const QString line = caption.isEmpty() ? text : caption + QStringLiteral(": ") + text;
    std::fputs(line.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    // The prepared answer is a Yes or No, which this box does not offer: Yes becomes Ok, and
    // anything else, the default No included, becomes Cancel.
    case Buttons::OkCancel:
        return m_answer == Answer::Yes ? Answer::Ok : Answer::Cancel;
    default:
        return m_answer;
    }
}

void CliContext::out(const QString& line) const
{
    const QByteArray b = line.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
}

void CliContext::outBytes(QByteArrayView utf8) const
{
    if (!utf8.isEmpty()) // an empty view may carry no pointer, which fwrite must not get
        std::fwrite(utf8.data(), 1, size_t(utf8.size()), stdout);
}

void CliContext::err(const QString& line) const
{
    const QByteArray b = line.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
}

void CliContext::outJson(const QJsonValue& value) const
{
    QByteArray b;
    // A value that is neither array nor object, such as a bare string or number, turns into an
    // empty object here and prints as {}.
    if (value.isArray())
        b = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        b = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    b += '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
}

QByteArray textArgument(const QString& arg, bool crlf, QStringList* unsendable, QString* full)
{
    QString s = arg;
    if (arg == QLatin1String("-")) {
        QFile in;
        (void)in.open(stdin, QIODevice::ReadOnly);
        s = QString::fromUtf8(in.readAll());
        // Just one line break goes, so "ciao\n\n" keeps its first. An argument typed on the
        // command line is not trimmed.
        if (s.endsWith(QLatin1String("\r\n")))
            s.chop(2);
        else if (s.endsWith(u'\n'))
            s.chop(1);
    }
    // The page's editor makes both separators a line break.
    s.replace(QChar::LineSeparator, u'\n');
    // Both separators must be replaced before the conversion below, which would otherwise count
    // them as characters that cannot be sent.
    s.replace(QChar::ParagraphSeparator, u'\n');
    bool lossy = false;
    (void)codec::toWin1252(s, &lossy);
    // The whole text is converted once to learn whether anything is lost; the slower walk, one
    // character at a time, runs only then and only for a caller that wants the list.
    if (lossy && unsendable) {
        qsizetype position = 0;
        for (qsizetype i = 0; i < s.size();) {
            // A surrogate pair is one character for the user: in "a😀b" the emoji is reported at
            // position 2 and b counts as 3, though b sits at index 3. A lone surrogate is taken by
            // itself.
            const qsizetype n =
                s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate() ? 2 : 1;
            ++position;
            bool lost = false;
            (void)codec::toWin1252(QStringView(s).mid(i, n), &lost);
            if (lost) {
                // The code is padded to four digits but never cut: U+03B1, U+1F600.
                const char32_t code = n == 2 ? QChar::surrogateToUcs4(s[i], s[i + 1]) : s[i].unicode();
                *unsendable << Testi::tr(
                                   "carattere non inviabile «%1» (U+%2) alla posizione %3: diventa \"?\"")
                                   .arg(s.mid(i, n))
                                   .arg(QString::number(uint(code), 16).toUpper().rightJustified(4, u'0'))
                                   .arg(position);
            }
            i += n;
        }
    }
    if (crlf) {
        // Existing CR LF pairs are folded to LF first, or the next step would turn them into CR CR
        // LF. So "a\r\nb\nc" ends up with two CR LF breaks.
        s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        s.replace(u'\n', QStringLiteral("\r\n"));
    }
    if (full)
        *full = s;
    return codec::toWin1252(s);
}

// Takes the bytes up to the first line feed and drops a carriage return before it; empty input
// gives an empty password. Since textArgument reads stdin to its end for "-", one command cannot
// take both from there.
QByteArray passwordFromStdin()
{
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return codec::toWin1252(QString::fromStdString(line));
}

std::optional<Cellulare> contactArgument(const QString& arg)
{
    const QStringList parts = arg.split(u',');
    // Exactly three commas are needed, so a name cannot contain one. Empty fields are accepted and
    // stay empty, as in "Anna,44,,1234567".
    if (parts.size() != 4)
        return std::nullopt;
    Cellulare c;
    c.nome = codec::toWin1252(parts[0]);
    c.prefissoInt = codec::toWin1252(parts[1]);
    c.prefissoOp = codec::toWin1252(parts[2]);
    c.numero = codec::toWin1252(parts[3]);
    return c;
}

// Checks the digits, cuts the country code off the front, then the Italian operator prefix, and
// measures what is left. "393331234567" becomes 39, 333 and 1234567.
std::expected<Cellulare, QString> splitE164(const QString& digits)
{
    // ITU-T E.164 country codes of two digits; 1 and 7 are the one-digit zones, every other
    // assigned code has three digits.
    static const QStringList kTwoDigits = {
        QStringLiteral("20"), QStringLiteral("27"), QStringLiteral("30"), QStringLiteral("31"),
        QStringLiteral("32"), QStringLiteral("33"), QStringLiteral("34"), QStringLiteral("36"),
        QStringLiteral("39"), QStringLiteral("40"), QStringLiteral("41"), QStringLiteral("43"),
        QStringLiteral("44"), QStringLiteral("45"), QStringLiteral("46"), QStringLiteral("47"),
        QStringLiteral("48"), QStringLiteral("49"), QStringLiteral("51"), QStringLiteral("52"),
        QStringLiteral("53"), QStringLiteral("54"), QStringLiteral("55"), QStringLiteral("56"),
        QStringLiteral("57"), QStringLiteral("58"), QStringLiteral("60"), QStringLiteral("61"),
        QStringLiteral("62"), QStringLiteral("63"), QStringLiteral("64"), QStringLiteral("65"),
        QStringLiteral("66"), QStringLiteral("81"), QStringLiteral("82"), QStringLiteral("84"),
        QStringLiteral("86"), QStringLiteral("90"), QStringLiteral("91"), QStringLiteral("92"),
        QStringLiteral("93"), QStringLiteral("94"), QStringLiteral("95"), QStringLiteral("98")};
    // Compared with ASCII 0 to 9 rather than by QChar::isDigit, which also accepts digits of other
    // scripts that toLatin1 below could not keep.
    if (digits.isEmpty() ||
        std::any_of(digits.begin(), digits.end(), [](QChar c) { return c < u'0' || c > u'9'; }))
        return std::unexpected(Testi::tr("un numero E.164 ha solo cifre dopo + o 00"));
    if (digits.size() > 15)
        return std::unexpected(
            Testi::tr("un numero E.164 ha al massimo 15 cifre, +%1 ne ha %2").arg(digits).arg(digits.size()));
    if (digits.startsWith(u'0'))
        return std::unexpected(Testi::tr("+%1: nessun prefisso internazionale comincia con 0").arg(digits));
    // Whatever is not in the table falls to three digits, assigned or not: "352..." gives 352.
    const qsizetype cc = digits.startsWith(u'1') || digits.startsWith(u'7') ? 1
                         : kTwoDigits.contains(digits.left(2))              ? 2
                                                                            : 3;
    Cellulare c;
    c.prefissoInt = digits.left(cc).toLatin1();
    QString rest = digits.mid(cc);
    // An Italian number that does not start with 3 keeps all its digits in the number field, with
    // the operator prefix empty.
    if (c.prefissoInt == "39" && rest.startsWith(u'3')) {
        c.prefissoOp = rest.left(kMaxPrefix).toLatin1();
        rest = rest.mid(kMaxPrefix);
    }
    // Also catches input shorter than its prefixes: "35" is used up by the country code, and
    // "3933" by the operator prefix.
    if (rest.isEmpty())
        return std::unexpected(Testi::tr("+%1: manca il numero dopo i prefissi").arg(digits));
    if (rest.size() > kMaxNumber)
        return std::unexpected(
            Testi::tr("+%1: dopo i prefissi +%2 %3 restano %4 cifre, e il numero del destinatario ne "
                      "contiene al massimo %5: non viene tagliato")
                .arg(digits, QString::fromLatin1(c.prefissoInt), QString::fromLatin1(c.prefissoOp))
                .arg(rest.size())
                .arg(kMaxNumber));
    c.numero = rest.toLatin1();
    return c;
}

std::expected<Cellulare, QString> recipientArgument(const QString& arg)
{
    // A comma alone decides the form, so the name in NAME=+NUMBER cannot hold one.
    if (arg.contains(u',')) {
        if (const auto c = contactArgument(arg))
            return *c;
        return std::unexpected(Testi::tr("--to vuole NOME,PREFINT,PREFOP,NUMERO oppure [NOME=]+NUMERO"));
    }
    // The first equals sign ends the name. Blanks and hyphens are then removed from the number
    // only, before its start is tested, so "Anna Maria=+39 333-1234567" keeps the blank in the
    // name.
    const qsizetype eq = arg.indexOf(u'=');
    QString number = eq < 0 ? arg : arg.mid(eq + 1);
    number.remove(u' ').remove(u'-');
    QString digits;
    if (number.startsWith(u'+'))
        digits = number.mid(1);
    else if (number.startsWith(QLatin1String("00")))
        digits = number.mid(2);
    else
        return std::unexpected(Testi::tr("--to vuole NOME,PREFINT,PREFOP,NUMERO oppure [NOME=]+NUMERO "
                                         "(E.164, anche 00NUMERO), non \"%1\"")
                                   .arg(arg));
    auto c = splitE164(digits);
    if (!c)
        return std::unexpected(QStringLiteral("--to: ") + c.error());
    if (eq >= 0)
        c->nome = codec::toWin1252(arg.left(eq));
    return c;
}

QString text(const QByteArray& win1252)
{
    return codec::fromWin1252(win1252);
}

QString shown(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar ch : s) {
        // Working on UTF-16 units is enough: surrogates lie above every range tested here and pass
        // through in order, so pairs stay whole.
        const char16_t u = ch.unicode();
        if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u < 0x20 || u == 0x7F)
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QChar(u'0'));
        else if (u >= 0x80 && u <= 0x9F)
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QChar(u'0'));
        else
            out += ch;
    }
    return out;
}

QString shown(const QByteArray& win1252)
{
    return shown(text(win1252));
}

QJsonValue contactJson(const Cellulare& c)
{
    return QJsonObject{{QStringLiteral("name"), text(c.nome)},
                       {QStringLiteral("description"), text(c.descrizione)},
                       {QStringLiteral("intpref"), text(c.prefissoInt)},
                       {QStringLiteral("oppref"), text(c.prefissoOp)},
                       {QStringLiteral("number"), text(c.numero)}};
}

std::expected<qint32, TimeArgumentError> timeArgument(const QString& arg)
{
    // The format must match the whole string, so "2030-05-01 12:30" fails the first one and passes
    // the second with seconds at 0.
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm"}) {
        const QDateTime t = QDateTime::fromString(arg, QString::fromLatin1(format));
        if (t.isValid()) {
            const qint64 secs = t.toSecsSinceEpoch();
            // The limit is the largest qint32, which makes the cast below exact. The test is on
            // UTC seconds: where local time was an hour ahead of UTC, "1970-01-01 00:30" gives
            // -1800 and is out of range.
            if (secs < 0 || secs > 2147483647)
                return std::unexpected(TimeArgumentError::OutOfRange);
            return qint32(secs);
        }
    }
    return std::unexpected(TimeArgumentError::Format);
}

// The caller must keep the returned lock for as long as it works on the files, as runPrefs does
// from before loading until after saving.
std::unique_ptr<FolderLock> lockDataFolder(CliContext& ctx)
{
    auto lock = std::make_unique<FolderLock>(ctx.dir.absolutePath());
    if (lock->acquisisci())
        return lock;
    ctx.err(lock->messaggioOccupata());
    return nullptr;
}

void noticeNewerData(CliContext& ctx)
{
    const auto pid = FolderLock::detentore(ctx.dir.absolutePath());
    if (!pid)
        return;
    // A holder may be known without its process number, which arrives as 0 or less; the second
    // text is for that case.
    ctx.err(
        *pid > 0
            ? Testi::tr("Nota: Brevomatrix (processo %1) tiene aperta la cartella dei dati e può avere dati "
                        "più recenti di quelli letti dai file.")
                  .arg(*pid)
            : Testi::tr("Nota: Brevomatrix tiene aperta la cartella dei dati e può avere dati più recenti di "
                        "quelli letti dai file."));
}

std::optional<int> partTimeoutMs(CliContext& ctx, const QString* optionValue, quint32 preferenceSeconds)
{
    QString given;
    QString from;
    // The pointer, not the text, tells whether the option was given: an empty value still takes
    // precedence and is refused below. A variable that is set but empty is treated the same way.
    if (optionValue) {
        given = *optionValue;
        from = QStringLiteral("--part-timeout");
    } else if (qEnvironmentVariableIsSet(kPartTimeoutEnvironment)) {
        given = qEnvironmentVariable(kPartTimeoutEnvironment);
        from = QString::fromLatin1(kPartTimeoutEnvironment);
    } else {
        // A preference over the limit is lowered, not refused: 7200 gives 3600000 ms. Taking the
        // minimum before multiplying keeps the product within int.
        return int(qMin<quint32>(preferenceSeconds, 3600) * 1000);
    }
    bool ok = false;
    const double seconds = given.toDouble(&ok);
    if (!ok || !(seconds >= 0.1 && seconds <= 3600)) {
        ctx.err(Testi::tr("%1 vuole un numero di secondi tra 0.1 e 3600, non \"%2\"").arg(from, given));
        return std::nullopt;
    }
    return int(seconds * 1000);
}

SenderServices::SenderServices(int partTimeoutMs)
{
    CurlHttpClient::Limits limits;
    // The limits go in before the client is built, because its constructor takes them.
    limits.totalTimeoutMs = partTimeoutMs;
    setHttpClient(std::make_shared<CurlHttpClient>(limits));
    auto mail = std::make_shared<SendmailTransport>();
    mail->setTimeoutMs(partTimeoutMs);
    setMailTransport(mail);
}

// In unGiro this object is declared after the dispatcher, so the slots are emptied before the
// dispatcher is destroyed, and after the wait for the run to end.
SenderServices::~SenderServices()
{
    setMailTransport(nullptr);
    setHttpClient(nullptr);
}
