/*
 * Qt test double for HTTP: each accepted socket buffers its bytes until headers and declared body
 * are in, then the request is recorded and, unless silenced, answered from the public fields. Call
 * avvia() before url(), and run an event loop, since all the work happens in socket signals.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

// The update server as the tests need it: on 127.0.0.1, one canned reply per request, every
// request kept whole for the assertions.
class ServerAggiornamenti : public QTcpServer
{
public:
    struct Richiesta
    {
        QByteArray intestazioni; // request line and headers
        QByteArray corpo;
    };

    // Read when a request completes, so a test can change it between requests.
    int status = 200;
    QByteArray risposta;
    bool silenzioso = false; // accepts and never answers
    QList<Richiesta> richieste;

    // Port 0 lets the system pick a free port, which url() then reports.
    bool avvia() { return listen(QHostAddress::LocalHost, 0); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/cgi-bin/Stats").arg(serverPort()); }

protected:
    void incomingConnection(qintptr fd) override
    {
        auto* s = new QTcpSocket(this);
        s->setSocketDescriptor(fd);
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
            // One request may span several readyRead signals, so bytes accumulate per socket.
            QByteArray& dati = m_dati[s];
            dati += s->readAll();
            const qsizetype fine = dati.indexOf("\r\n\r\n");
            if (fine < 0)
                return;
            const QByteArray testa = dati.left(fine);
            qsizetype lunghezza = 0;
            for (const QByteArray& riga : testa.split('\n')) {
                // "Content-Length: 12\r" yields 12, as trimmed() drops the space and CR; without
                // the header the body is empty.
                if (riga.toLower().startsWith("content-length:"))
                    lunghezza = riga.mid(15).trimmed().toLongLong();
            }
            // With fine at 100 and a 12-byte body, this waits for 116 bytes; the 4 is the
            // blank-line separator.
            if (dati.size() < fine + 4 + lunghezza)
                return;
            richieste.append({testa, dati.mid(fine + 4, lunghezza)});
            if (silenzioso)
                return;
            const QByteArray r = "HTTP/1.1 " + QByteArray::number(status) +
                                 " X\r\nContent-Length: " + QByteArray::number(risposta.size()) +
                                 "\r\nConnection: close\r\n\r\n" + risposta;
            s->write(r);
            // Closes only after the pending reply bytes are written.
            s->disconnectFromHost();
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }

private:
    QHash<QTcpSocket*, QByteArray> m_dati;
};
