#pragma once

#include "records/CSMS.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QLocalServer;
class QLocalSocket;

// One program per data folder. The folder lock decides who runs; this is how a second start
// reaches the one that runs: a local socket named after the folder, over which it asks for
// PortaInPrimoPiano, and the command-line tool hands over messages to queue (canaleIstanza).
class IstanzaUnica : public QObject
{
    Q_OBJECT
public:
    static inline const QByteArray kRichiesta = QByteArrayLiteral("PortaInPrimoPiano\n");
    static inline const QByteArray kRisposta = QByteArrayLiteral("ok\n");
    // The most a peer may send before its line ends; beyond it, the peer is dropped.
    static constexpr qint64 kRigaMassima = 64;

    explicit IstanzaUnica(const QString& cartellaDati, QObject* parent = nullptr);
    ~IstanzaUnica() override;

    // The socket's name: the user and the folder's canonical path.
    static QString nome(const QString& cartellaDati);

    // The running program: listens; call only while holding the folder lock (a stale socket of a
    // killed program is removed).
    bool ascolta();
    // The second start: asks the running program to come to the front; true when it answered.
    bool chiediPrimoPiano(int attesaMs = 3000) const;

    // Who queues the messages handed over: nothing when they were queued, else why not. Unset (the
    // window not yet there, or gone) the tool is told to ask again.
    using Accoglienza = std::function<std::optional<QString>(std::vector<CSMS>&)>;
    void impostaAccoglienza(Accoglienza a) { m_accoglienza = std::move(a); }

Q_SIGNALS:
    void primoPianoRichiesto();

private:
    // After the first line of a request to queue: its messages, then the answer.
    void ricevi(QLocalSocket* s, qint64 scadenzaMs, qint64 lunghezza);
    Accoglienza m_accoglienza;
    QString m_nome;
    QLocalServer* m_server = nullptr;
};
