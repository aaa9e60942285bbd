#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One program per data folder. The folder lock decides who runs; this is how a second start
// reaches the one that runs: a local socket named after the folder, over which it asks for
// PortaInPrimoPiano.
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

Q_SIGNALS:
    void primoPianoRichiesto();

private:
    QString m_nome;
    QLocalServer* m_server = nullptr;
};
