#include "cli/CliContext.h"

#include "delivery/CurlHttpClient.h"
#include "delivery/SendmailTransport.h"
#include "providers/HttpClient.h"
#include "providers/MailTransport.h"
#include "records/BloccoCartella.h"
#include "records/Cellulare.h"
#include "records/Codec.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <iostream>
#include <string>

Prompter::Answer StderrPrompter::ask(const QString& text, const QString& caption, Icon, Buttons buttons)
{
    ++m_count;
    const QString line = caption.isEmpty() ? text : caption + QStringLiteral(": ") + text;
    std::fputs(line.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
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
    if (value.isArray())
        b = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        b = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    b += '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
}

QByteArray textArgument(const QString& arg, bool crlf)
{
    QString s = arg;
    if (arg == QLatin1String("-")) {
        QFile in;
        (void)in.open(stdin, QIODevice::ReadOnly);
        s = QString::fromUtf8(in.readAll());
    }
    if (crlf) {
        s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        s.replace(u'\n', QStringLiteral("\r\n"));
    }
    return codec::toWin1252(s);
}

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
    if (parts.size() != 4)
        return std::nullopt;
    Cellulare c;
    c.nome = codec::toWin1252(parts[0]);
    c.prefissoInt = codec::toWin1252(parts[1]);
    c.prefissoOp = codec::toWin1252(parts[2]);
    c.numero = codec::toWin1252(parts[3]);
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
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm"}) {
        const QDateTime t = QDateTime::fromString(arg, QString::fromLatin1(format));
        if (t.isValid()) {
            const qint64 secs = t.toSecsSinceEpoch();
            if (secs < 0 || secs > 2147483647)
                return std::unexpected(TimeArgumentError::OutOfRange);
            return qint32(secs);
        }
    }
    return std::unexpected(TimeArgumentError::Format);
}

std::unique_ptr<BloccoCartella> lockDataFolder(CliContext& ctx)
{
    auto lock = std::make_unique<BloccoCartella>(ctx.dir.absolutePath());
    if (lock->acquisisci())
        return lock;
    ctx.err(lock->messaggioOccupata());
    return nullptr;
}

std::optional<int> partTimeoutMs(CliContext& ctx, const QString* optionValue, quint32 preferenceSeconds)
{
    QString given;
    QString from;
    if (optionValue) {
        given = *optionValue;
        from = QStringLiteral("--part-timeout");
    } else if (qEnvironmentVariableIsSet(kPartTimeoutEnvironment)) {
        given = qEnvironmentVariable(kPartTimeoutEnvironment);
        from = QString::fromLatin1(kPartTimeoutEnvironment);
    } else {
        return int(qMin<quint32>(preferenceSeconds, 3600) * 1000);
    }
    bool ok = false;
    const double seconds = given.toDouble(&ok);
    if (!ok || !(seconds >= 0.1 && seconds <= 3600)) {
        ctx.err(QStringLiteral("%1 vuole un numero di secondi tra 0.1 e 3600, non \"%2\"").arg(from, given));
        return std::nullopt;
    }
    return int(seconds * 1000);
}

SenderServices::SenderServices(Prompter& prompter, int partTimeoutMs)
{
    CurlHttpClient::Limits limits;
    limits.totalTimeoutMs = partTimeoutMs;
    setHttpClient(std::make_shared<CurlHttpClient>(limits));
    auto mail = std::make_shared<SendmailTransport>();
    mail->setTimeoutMs(partTimeoutMs);
    setMailTransport(mail);
    setSenderPrompter(&prompter);
}

SenderServices::~SenderServices()
{
    setSenderPrompter(nullptr);
    setMailTransport(nullptr);
    setHttpClient(nullptr);
}
