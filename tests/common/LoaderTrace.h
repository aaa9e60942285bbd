#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <algorithm>

// The dynamic loader's own account of the files a process mapped (LD_DEBUG=files on its stderr):
// what a program loads is seen from outside, as a user's machine would load it.
class LoaderTrace
{
public:
    // Runs PROGRAM ARGS with the trace on, INPUT on its stdin; the exit code is -1 when it did not
    // end in time.
    static LoaderTrace run(const QString& program, const QStringList& args, const QByteArray& input = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        p.setProcessEnvironment(env);
        p.start(program, args);
        p.write(input);
        p.closeWriteChannel();
        LoaderTrace t;
        if (!p.waitForFinished(30'000)) {
            p.kill();
            p.waitForFinished();
            return t;
        }
        t.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        for (const QByteArray& line : p.readAllStandardError().split('\n'))
            t.lines << line.simplified();
        return t;
    }

    int code = -1;
    QByteArrayList lines;

    // The lines about FILE ("libcurl.so.4"), whether the trace names it so or by a path that ends
    // in it (a file opened by its path), for a failure's message.
    QByteArray about(const QByteArray& file) const
    {
        QByteArrayList out;
        for (const QByteArray& l : lines) {
            if (names(l, file))
                out << l;
        }
        return out.join('\n');
    }
    bool mapped(const QByteArray& file) const { return !about(file).isEmpty(); }
    // Opened by the program itself (dlopen), not found as a dependency at start.
    bool opened(const QByteArray& file) const
    {
        return has(file, "[0]; dynamically loaded by ") && !has(file, "[0]; needed by ");
    }
    // Needed by the file whose name ends in BY (a library, a module, the program) and by no other.
    bool neededOnlyBy(const QByteArray& file, const QByteArray& by) const
    {
        bool seen = false;
        for (const QByteArray& l : lines) {
            const qsizetype at = l.indexOf("[0]; needed by ");
            if (at < 0 || !names(l, file))
                continue;
            if (!firstWord(l.mid(at + 15)).endsWith('/' + by))
                return false;
            seen = true;
        }
        return seen;
    }
    // Whether the trace is there at all: a check for absence proves nothing without it.
    bool traced() const { return has("libQt6Core.so.6", "[0]; needed by "); }

private:
    static QByteArray firstWord(const QByteArray& text)
    {
        const qsizetype space = text.indexOf(' ');
        return space < 0 ? text : text.left(space);
    }
    static bool names(const QByteArray& line, const QByteArray& file)
    {
        const qsizetype at = line.indexOf("file=");
        if (at < 0)
            return false;
        const QByteArray name = firstWord(line.mid(at + 5));
        return name == file || name.endsWith('/' + file);
    }
    bool has(const QByteArray& file, const QByteArray& what) const
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QByteArray& l) { return names(l, file) && l.contains(what); });
    }
};
