#pragma once

#include "delivery/OnlineCheck.h"
#include "records/Prompter.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

// What the benchmarks of the windows share: a home of their own, boxes answered at once, no line.
namespace banco {

// Answers every box as a user who agrees would, at once: a benchmark times the windows, not a reader.
class PrompterMuto : public Prompter
{
public:
    Answer ask(const QString&, const QString&, Icon, Buttons b) override
    {
        return b == Buttons::Ok || b == Buttons::OkCancel ? Answer::Ok : Answer::Yes;
    }
    std::optional<QString> chooseFile(const FileRequest&) override { return std::nullopt; }
};

class Scollegato : public OnlineCheck
{
public:
    bool connesso() override { return false; }
};

// HOME and the XDG folders inside casa, offscreen unless told otherwise: before the application
// object, so that no user's settings or desktop take part.
inline void casaPrivata(const QTemporaryDir& casa)
{
    qputenv("HOME", casa.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (casa.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (casa.path() + QStringLiteral("/data")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

inline double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace banco
