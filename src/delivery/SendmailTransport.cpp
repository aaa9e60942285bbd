#include "delivery/SendmailTransport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>

#ifndef BREVO_CONTACT_ADDRESS
#define BREVO_CONTACT_ADDRESS "brevomatrix@localhost"
#endif

namespace {

// A mail program that neither finishes nor fails must not hold the delivery run for ever.
constexpr int kProgramTimeoutMs = 120'000;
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
    const QFileInfo info(m_program);
    return info.isFile() && info.isExecutable();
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

bool SendmailTransport::send(const Mail& mail)
{
    const QByteArray message = buildMessage(mail, QByteArrayLiteral(BREVO_CONTACT_ADDRESS));
    if (message.isEmpty() || !loaded())
        return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    // -t: the recipients are read from the headers; -oi: a line of a single dot is text, not the end.
    p.start(m_program, {QStringLiteral("-t"), QStringLiteral("-oi")});
    if (!p.waitForStarted())
        return false;
    p.write(message);
    p.closeWriteChannel();
    if (!p.waitForFinished(kProgramTimeoutMs)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
