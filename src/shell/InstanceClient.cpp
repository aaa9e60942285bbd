#include "shell/InstanceChannel.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QThread>

// The tool's end of the channel, the one user of QtNetwork in the tool: built as the module
// brevomatrix-channel.so, which instanceChannel::consegna opens when messages are to be handed over,
// so that no other command maps QtNetwork.

namespace {

using namespace instanceChannel;

// How long past its deadline the tool still waits for an answer that the program sent in time.
constexpr qint64 kMargineMs = 5'000;
constexpr int kRipetiMs = 200;

// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(canaleIstanza)
};

} // namespace

extern "C" Q_DECL_EXPORT Consegna brevo_instance_consegna(const QString& cartellaDati,
                                                          const std::vector<CSMS>& messaggi, int attesaMs)
{
    const qint64 scadenza = adessoMs() + attesaMs;
    const QByteArray richiesta = richiestaAccoda(messaggi, scadenza);
    const auto resta = [&](qint64 oltre) { return int(qMax<qint64>(1, scadenza + oltre - adessoMs())); };
    bool parlato = false; // the program answered once: from then on it is there
    for (;;) {
        QLocalSocket s;
        s.connectToServer(nome(cartellaDati));
        if (!s.waitForConnected(resta(0))) {
            if (!parlato)
                return {Consegna::NessunProgramma, {}};
            return {Consegna::SenzaRisposta, {}};
        }
        if (!stessoUtente(s.socketDescriptor())) {
            return {Consegna::Rifiutati,
                    Testi::tr("il canale del programma appartiene a un altro utente: i messaggi non gli sono "
                              "stati consegnati")};
        }
        s.write(richiesta);
        while (s.bytesToWrite() > 0 && adessoMs() < scadenza + kMargineMs) {
            if (!s.waitForBytesWritten(resta(kMargineMs)))
                break;
        }
        while (!s.canReadLine() && adessoMs() < scadenza + kMargineMs) {
            if (!s.waitForReadyRead(resta(kMargineMs)))
                break;
        }
        if (!s.canReadLine())
            return {Consegna::SenzaRisposta, {}};
        const QByteArray riga = s.readLine(4096).trimmed();
        parlato = true;
        if (riga.startsWith(kAccodati))
            return {Consegna::Accodati, {}};
        if (riga.startsWith(kErrore + ' '))
            return {Consegna::Rifiutati, QString::fromUtf8(riga.mid(kErrore.size() + 1))};
        if (riga == kNonPronto && adessoMs() + kRipetiMs < scadenza) {
            s.disconnectFromServer();
            QThread::msleep(kRipetiMs);
            continue;
        }
        return {Consegna::SenzaRisposta, {}};
    }
}
