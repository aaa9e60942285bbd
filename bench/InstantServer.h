#pragma once

#include "Peers.h"

#include <QByteArray>
#include <QString>

// bench/instant_server.cpp as a peer of a benchmark: a gateway on 127.0.0.1 that answers every
// request at once with a success text, so that what is timed is our side of the wire.
class InstantServer
{
public:
    static constexpr const char* kSuccess = "Accepted for delivery";
    bool start(const QString& dir);
    void stop() { m_peer.stop(); }
    int port() const { return m_port; }
    qint64 pid() const { return m_peer.pid(); }
    // The requests answered and the connections opened so far; -1 each when the server does not say.
    struct Stats
    {
        qint64 requests = -1, connections = -1;
    };
    Stats stats() const;

private:
    peers::Peer m_peer;
    int m_port = 0;
};
