#include "cli/CliArgs.h"

CliArgs::CliArgs(const QStringList& args, const QStringList& valued, const QStringList& flags)
{
    bool options = true;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!options || !a.startsWith(QLatin1String("--")) || a == QLatin1String("-")) {
            m_positionals << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            options = false;
            continue;
        }
        QString name = a;
        QString value;
        bool inlineValue = false;
        if (const auto eq = a.indexOf(u'='); eq > 0) {
            name = a.left(eq);
            value = a.mid(eq + 1);
            inlineValue = true;
        }
        if (valued.contains(name)) {
            if (!inlineValue) {
                if (i + 1 >= args.size()) {
                    m_error = QStringLiteral("l'opzione %1 vuole un valore").arg(name);
                    return;
                }
                value = args[++i];
            }
            m_values.insert(name, value);
        } else if (flags.contains(name) && !inlineValue) {
            m_flags.insert(name);
        } else {
            m_error = QStringLiteral("opzione sconosciuta: %1").arg(a);
            return;
        }
    }
}
