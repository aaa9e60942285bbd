#include "delivery/SendmailTransport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(SendmailTransport)
};
} // namespace

#ifndef BREVO_CONTACT_ADDRESS
#define BREVO_CONTACT_ADDRESS "brevomatrix@localhost"
#endif

namespace {

constexpr int kLineLimit = 76; // quoted-printable line length, soft break included

const char kHex[] = "0123456789ABCDEF";

void appendEscaped(QByteArray& out, unsigned char b)
{
    out += '=';
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
}

} // namespace

SendmailTransport::SendmailTransport(const QString& configuredProgram)
{
    const QString env = qEnvironmentVariable(kEnvironment);
    if (!env.isEmpty())
        m_program = env;
    else if (!configuredProgram.isEmpty())
        m_program = configuredProgram;
    else
        m_program = QString::fromLatin1(kDefaultProgram);
}

bool SendmailTransport::loaded() const
{
    return unavailableReason().isEmpty();
}

QString SendmailTransport::unavailableReason() const
{
    const QFileInfo info(m_program);
    if (!info.exists())
        return Testi::tr("Il programma di posta \"%1\" non esiste.").arg(m_program);
    if (!info.isFile())
        return Testi::tr("\"%1\" non è un programma di posta: non è un file.").arg(m_program);
    if (!info.isExecutable())
        return Testi::tr("Il programma di posta \"%1\" non è eseguibile.").arg(m_program);
    return {};
}

QString SendmailTransport::exitMeaning(int code)
{
    switch (code) {
    case 64:
        return Testi::tr("uso errato del programma");
    case 65:
        return Testi::tr("dati del messaggio non validi");
    case 66:
        return Testi::tr("messaggio non ricevuto");
    case 67:
        return Testi::tr("destinatario sconosciuto");
    case 68:
        return Testi::tr("dominio del destinatario sconosciuto");
    case 69:
        return Testi::tr("servizio non disponibile");
    case 70:
        return Testi::tr("errore interno del programma di posta");
    case 71:
        return Testi::tr("errore del sistema");
    case 72:
        return Testi::tr("file di sistema mancante");
    case 73:
        return Testi::tr("impossibile creare un file");
    case 74:
        return Testi::tr("errore di lettura o scrittura");
    case 75:
        return Testi::tr("errore temporaneo, riprovare più tardi");
    case 76:
        return Testi::tr("errore di protocollo con il server di posta");
    case 77:
        return Testi::tr("permesso negato");
    case 78:
        return Testi::tr("configurazione errata");
    default:
        return {};
    }
}

QByteArray SendmailTransport::oneLine(const QByteArray& value)
{
    QByteArray out = value;
    out.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return out;
}

bool SendmailTransport::isSingleAddress(const QByteArray& address)
{
    if (address.isEmpty())
        return false;
    for (const char ch : address) {
        const auto b = static_cast<unsigned char>(ch);
        if (b <= 0x20 || b >= 0x7F)
            return false;
        // Separators, comments, quotes and angle brackets would let one rendered text name several
        // recipients (or hide one) once sendmail reads the To: header.
        if (QByteArrayView(",;:<>()[]\"\\").contains(ch))
            return false;
    }
    return true;
}

QByteArray SendmailTransport::encodeSubject(const QByteArray& subject)
{
    bool plain = subject.size() <= 900;
    for (const char ch : subject) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b >= 0x7F)
            plain = false;
    }
    // An ASCII text that only looks like an encoded word would be decoded by the reader.
    if (plain && !subject.contains("=?"))
        return subject;
    // RFC 2047 words are at most 75 characters: 17 for "=?windows-1252?B?", 2 for "?=", 56 of base64,
    // which is 42 bytes of text. Windows-1252 has one byte per character, so no character is split.
    QByteArray out;
    for (qsizetype i = 0; i < subject.size(); i += 42) {
        if (i > 0)
            out += "\n ";
        out += "=?windows-1252?B?" + subject.mid(i, 42).toBase64() + "?=";
    }
    return out;
}

QByteArray SendmailTransport::encodeBody(const QByteArray& body)
{
    QByteArray out;
    int column = 0;
    const auto token = [&](const QByteArray& t) {
        if (column + t.size() > kLineLimit - 1) {
            out += "=\n";
            column = 0;
        }
        out += t;
        column += int(t.size());
    };
    for (qsizetype i = 0; i < body.size(); ++i) {
        const auto b = static_cast<unsigned char>(body[i]);
        if (b == '\r' && i + 1 < body.size() && body[i + 1] == '\n') {
            out += '\n';
            column = 0;
            ++i;
            continue;
        }
        const bool lineEnds =
            i + 1 == body.size() || (body[i + 1] == '\r' && i + 2 < body.size() && body[i + 2] == '\n');
        QByteArray t;
        if ((b == ' ' || b == '\t') && !lineEnds)
            t = QByteArray(1, char(b));
        else if (b > 0x20 && b < 0x7F && b != '=')
            t = QByteArray(1, char(b));
        else
            appendEscaped(t, b);
        token(t);
    }
    return out;
}

QByteArray SendmailTransport::buildMessage(const Mail& mail, const QByteArray& originatorAddress)
{
    const QByteArray recipient = oneLine(mail.recipient);
    if (!isSingleAddress(recipient))
        return {};
    QByteArray m;
    m += "From: \"BREVOMATRIX\" <" + oneLine(originatorAddress) + ">\n";
    m += "To: " + recipient + '\n';
    m += "Subject: " + encodeSubject(oneLine(mail.subject)) + '\n';
    m += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + '\n';
    m += "MIME-Version: 1.0\n";
    m += "Content-Type: text/plain; charset=windows-1252\n";
    m += "Content-Transfer-Encoding: quoted-printable\n";
    m += '\n';
    m += encodeBody(mail.body);
    // A soft line break ends the body: the mail program's final line end is then no part of the
    // text, which arrives exactly as it was cut.
    m += "=\n";
    return m;
}

namespace {

// The last lines the mail program wrote on its error output: where it says why (a refused
// recipient, a server that cannot be reached). At most a few hundred characters.
QString lastWords(const QByteArray& err)
{
    QStringList lines;
    for (const QByteArray& line : err.split('\n')) {
        const QString l = QString::fromLocal8Bit(line).trimmed();
        if (!l.isEmpty())
            lines << l;
    }
    QString out = lines.mid(qMax<qsizetype>(0, lines.size() - 3)).join(QStringLiteral(" / "));
    if (out.size() > 400)
        out = out.right(400);
    return out;
}

} // namespace

MailTransport::Result SendmailTransport::send(const Mail& mail)
{
    if (m_interrotto)
        return Testi::tr("Invio interrotto.");
    const QByteArray message = buildMessage(mail, QByteArrayLiteral(BREVO_CONTACT_ADDRESS));
    if (message.isEmpty())
        return Testi::tr("L'indirizzo \"%1\" non è un solo indirizzo di posta.")
            .arg(QString::fromLatin1(oneLine(mail.recipient)));
    if (const QString why = unavailableReason(); !why.isEmpty())
        return why;
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardOutputFile(QProcess::nullDevice());
    // A group of its own: whatever the mail program starts can be ended with it, and a Ctrl+C at
    // the terminal reaches us, which stops it in order, rather than it alone.
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    // -t: the recipients are read from the headers; -oi: a line of a single dot is text, not the end.
    p.start(m_program, {QStringLiteral("-t"), QStringLiteral("-oi")});
    if (!p.waitForStarted())
        return Testi::tr("Il programma di posta \"%1\" non si avvia: %2.").arg(m_program, p.errorString());
    const auto pid = pid_t(p.processId());
    p.write(message);
    p.closeWriteChannel();

    QByteArray err;
    QDeadlineTimer deadline(m_timeoutMs);
    bool finished = false;
    while (!finished && !m_interrotto && !deadline.hasExpired()) {
        finished =
            p.waitForFinished(int(std::clamp<qint64>(deadline.remainingTime(), 1, kControlloInterruzioneMs)));
        err += p.readAllStandardError();
        if (err.size() > 64 * 1024)
            err = err.right(16 * 1024);
    }
    if (!finished) {
        // The whole group: a script that hangs in a child of its own leaves nothing behind.
        if (pid > 0)
            ::kill(-pid, SIGKILL);
        p.waitForFinished(5000);
        if (m_interrotto)
            return Testi::tr("Invio interrotto.");
        return Testi::tr("Il programma di posta \"%1\" non ha finito entro %2 secondi ed è stato fermato.")
            .arg(m_program)
            .arg(m_timeoutMs / 1000.0);
    }
    err += p.readAllStandardError();
    const QString said = lastWords(err);
    const QString tail = said.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + said;
    if (p.exitStatus() != QProcess::NormalExit)
        return Testi::tr("Il programma di posta \"%1\" si è interrotto in modo anomalo%2")
            .arg(m_program, tail);
    if (p.exitCode() != 0) {
        const QString meaning = exitMeaning(p.exitCode());
        return Testi::tr(
                   "Il programma di posta \"%1\" non ha accettato il messaggio (codice di uscita %2%3)%4")
            .arg(m_program)
            .arg(p.exitCode())
            .arg(meaning.isEmpty() ? QString() : QStringLiteral(", ") + meaning)
            .arg(tail);
    }
    return std::nullopt;
}
