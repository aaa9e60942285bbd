#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>

// Runs the built brevomatrix-cli on a data folder, as a script would. Tests that use it are declared
// with brevo_test(... CLI), which names the binary in BREVO_CLI.
struct CliRun
{
    int code = -1; // -1: the tool did not end by itself
    QByteArray out;
    QByteArray err;

    QString outText() const { return QString::fromUtf8(out); }
    QString errText() const { return QString::fromUtf8(err); }
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
    QJsonArray jsonArray() const { return QJsonDocument::fromJson(out).array(); }
};

#ifdef BREVO_CLI
inline CliRun runCli(const QString& dir, const QStringList& args, const QByteArray& input = {},
                     int timeoutMs = 20'000)
{
    QProcess p;
    p.start(QStringLiteral(BREVO_CLI), QStringList{QStringLiteral("--dir"), dir} + args);
    CliRun r;
    if (!p.waitForStarted()) {
        QTest::qFail("brevomatrix-cli did not start", __FILE__, __LINE__);
        return r;
    }
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        QTest::qFail("brevomatrix-cli did not finish in time", __FILE__, __LINE__);
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}
#endif
