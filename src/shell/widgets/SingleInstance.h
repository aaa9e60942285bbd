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
// PortaInPrimoPiano, and the command-line tool hands over messages to queue (canaleIstanza). A
// second start that was given an activation token passes it on in the line
// "Attiva XDG_ACTIVATION_TOKEN=... DESKTOP_STARTUP_ID=..." (either field may be missing): a
// Wayland compositor, or an X11 window manager that guards against stolen focus, lets a window
// come forward only with the token of the launch the user asked for. A program that does not know
// the line does not answer it, and is then asked the plain way.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static inline const QByteArray kRichiesta = QByteArrayLiteral("PortaInPrimoPiano\n");
    static inline const QByteArray kVerboAttiva = QByteArrayLiteral("Attiva");
    static inline const QByteArray kRisposta = QByteArrayLiteral("ok\n");
    // The longest token passed on; a longer one (or one with spaces or control bytes) is left out.
    static constexpr qsizetype kTokenMassimo = 255;
    // The most a peer may send before its line ends; beyond it, the peer is dropped.
    static constexpr qint64 kRigaMassima = 600;

    // What the launcher gave a start to let its window come forward.
    struct Attivazione
    {
        QByteArray tokenWayland; // XDG_ACTIVATION_TOKEN
        QByteArray idAvvio;      // DESKTOP_STARTUP_ID, X11's startup notification
        bool vuota() const { return tokenWayland.isEmpty() && idAvvio.isEmpty(); }
        friend bool operator==(const Attivazione&, const Attivazione&) = default;
    };
    // Read before QApplication exists: Qt takes the startup id out of the environment.
    static Attivazione attivazioneDaAmbiente();
    // The request line for a start with these tokens (the plain one without any).
    static QByteArray richiesta(const Attivazione& a);
    // The tokens of a request line; nullopt when the line is no request at all.
    static std::optional<Attivazione> leggiRichiesta(const QByteArray& riga);

    explicit SingleInstance(const QString& cartellaDati, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's name: the user and the folder's canonical path.
    static QString nome(const QString& cartellaDati);

    // The running program: listens; call only while holding the folder lock (a stale socket of a
    // killed program is removed).
    bool ascolta();
    // The second start: asks the running program to come to the front; true when it answered.
    bool chiediPrimoPiano(const Attivazione& attivazione = {}, int attesaMs = 3000) const;

    // Who queues the messages handed over: nothing when they were queued, else why not. Unset (the
    // window not yet there, or gone) the tool is told to ask again.
    using Accoglienza = std::function<std::optional<QString>(std::vector<CSMS>&)>;
    void impostaAccoglienza(Accoglienza a) { m_accoglienza = std::move(a); }

Q_SIGNALS:
    void primoPianoRichiesto(const SingleInstance::Attivazione& attivazione);

private:
    // After the first line of a request to queue: its messages, then the answer.
    void ricevi(QLocalSocket* s, qint64 scadenzaMs, qint64 lunghezza);
    bool chiedi(const QByteArray& riga, int attesaMs) const;

    Accoglienza m_accoglienza;
    QString m_nome;
    QLocalServer* m_server = nullptr;
};
