// The local Kannel for the desktop scripts: started in the folder given, its sendsms port printed
// as "porta N", what the fake SMS centre receives copied into the file given, one line per SMS,
// until SIGTERM stops it (bearerbox, fakesmsc and smsbox each by their own pid).
#include "Peers.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace {
volatile std::sig_atomic_t fermati = 0;
void suSegnale(int)
{
    fermati = 1;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "uso: kannel_peer CARTELLA FILE_RICEVUTI\n");
        return 2;
    }
    std::signal(SIGTERM, suSegnale);
    std::signal(SIGINT, suSegnale);
    peers::Kannel kannel;
    if (!kannel.start(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "Kannel non parte\n");
        return 1;
    }
    std::printf("porta %d\n", kannel.sendsmsPort());
    std::fflush(stdout);
    const QString ricevuti = QString::fromLocal8Bit(argv[2]);
    qsizetype scritti = -1;
    while (!fermati) {
        const QStringList r = kannel.received();
        if (r.size() != scritti) {
            QSaveFile f(ricevuti);
            if (f.open(QIODevice::WriteOnly)) {
                for (const QString& riga : r)
                    f.write(riga.toUtf8() + '\n');
                if (f.commit())
                    scritti = r.size();
            }
        }
        QThread::msleep(50);
    }
    kannel.stop();
    return 0;
}
