#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// The options of one command: "--name value", "--name=value" and flags; everything else is a
// positional argument ("--" ends the options). Unknown options are a usage error.
class CliArgs
{
public:
    CliArgs(const QStringList& args, const QStringList& valued, const QStringList& flags);

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    bool has(const QString& name) const { return m_flags.contains(name) || m_values.contains(name); }
    QString value(const QString& name, const QString& fallback = QString()) const
    {
        return m_values.value(name, fallback);
    }
    QStringList positionals() const { return m_positionals; }

private:
    QHash<QString, QString> m_values;
    QSet<QString> m_flags;
    QStringList m_positionals;
    QString m_error;
};
