// The least a Qt program of ours does at its start: the application object and one file read. The
// baseline of bench_start.sh: what the tool's start costs beyond it is ours.
#include <QCoreApplication>
#include <QFile>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QFile f(QCoreApplication::applicationFilePath());
    return f.open(QIODevice::ReadOnly) && !f.read(4096).isEmpty() ? 0 : 1;
}
