#include "shell/widgets/IstanzaUnica.h"

#include "shell/CanaleIstanza.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>
#include <unistd.h>

IstanzaUnica::IstanzaUnica(const QString& cartellaDati, QObject* parent)
    : QObject(parent), m_nome(nome(cartellaDati))
{
}

IstanzaUnica::~IstanzaUnica() = default;

QString IstanzaUnica::nome(const QString& cartellaDati)
{
    return canaleIstanza::nome(cartellaDati);
}

namespace {

// A token goes into a line of text, the environment and a window property: printable ASCII only.
bool tokenValido(const QByteArray& t)
{
    if (t.isEmpty() || t.size() > IstanzaUnica::kTokenMassimo)
        return false;
    return std::all_of(t.begin(), t.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

QByteArray soloValido(const QByteArray& t)
{
    return tokenValido(t) ? t : QByteArray();
}

} // namespace

IstanzaUnica::Attivazione IstanzaUnica::attivazioneDaAmbiente()
{
    return {soloValido(qgetenv("XDG_ACTIVATION_TOKEN")), soloValido(qgetenv("DESKTOP_STARTUP_ID"))};
}

QByteArray IstanzaUnica::richiesta(const Attivazione& a)
{
    if (a.vuota())
        return kRichiesta;
    QByteArray riga = kVerboAttiva;
    if (tokenValido(a.tokenWayland))
        riga += " XDG_ACTIVATION_TOKEN=" + a.tokenWayland;
    if (tokenValido(a.idAvvio))
        riga += " DESKTOP_STARTUP_ID=" + a.idAvvio;
    return riga + '\n';
}

std::optional<IstanzaUnica::Attivazione> IstanzaUnica::leggiRichiesta(const QByteArray& riga)
{
    if (riga == kRichiesta)
        return Attivazione{};
    if (!riga.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> campi = riga.chopped(1).split(' ');
    if (campi.first() != kVerboAttiva)
        return std::nullopt;
    Attivazione a;
    for (qsizetype i = 1; i < campi.size(); ++i) {
        const QByteArray& c = campi[i];
        const qsizetype uguale = c.indexOf('=');
        const QByteArray nome = c.left(uguale);
        const QByteArray valore = uguale < 0 ? QByteArray() : soloValido(c.mid(uguale + 1));
        // A field of a later version is no reason to refuse the request.
        if (nome == "XDG_ACTIVATION_TOKEN")
            a.tokenWayland = valore;
        else if (nome == "DESKTOP_STARTUP_ID")
            a.idAvvio = valore;
    }
    return a;
}

bool IstanzaUnica::ascolta()
{
    if (m_server)
        return true;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the folder: a socket left by a killed program can only be stale.
    QLocalServer::removeServer(m_nome);
    if (!m_server->listen(m_nome))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            // The socket is the user's alone; a peer of anyone else (root too) is not listened to.
            if (!canaleIstanza::stessoUtente(s->socketDescriptor())) {
                s->abort();
                continue;
            }
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (!s->canReadLine()) {
                    // Any process of the user may connect: one that sends without ever ending its
                    // line must not make us hold what it sends. The only line is a few bytes long.
                    if (s->bytesAvailable() > kRigaMassima)
                        s->abort();
                    return;
                }
                const QByteArray riga = s->readLine(kRigaMassima + 1);
                if (const auto a = leggiRichiesta(riga)) {
                    s->write(kRisposta);
                    s->flush();
                    Q_EMIT primoPianoRichiesto(*a);
                } else if (const auto t = canaleIstanza::leggiTestata(riga)) {
                    disconnect(s, &QLocalSocket::readyRead, this, nullptr);
                    ricevi(s, t->scadenzaMs, t->lunghezza);
                    return;
                }
                s->disconnectFromServer();
            });
        }
    });
    return true;
}

bool IstanzaUnica::chiediPrimoPiano(const Attivazione& attivazione, int attesaMs) const
{
    const QByteArray riga = richiesta(attivazione);
    if (chiedi(riga, attesaMs))
        return true;
    // A program of an older version answers only the plain request.
    return riga != kRichiesta && chiedi(kRichiesta, attesaMs);
}

bool IstanzaUnica::chiedi(const QByteArray& riga, int attesaMs) const
{
    QLocalSocket s;
    s.connectToServer(m_nome);
    if (!s.waitForConnected(attesaMs))
        return false;
    s.write(riga);
    if (!s.waitForBytesWritten(attesaMs))
        return false;
    while (!s.canReadLine()) {
        if (!s.waitForReadyRead(attesaMs))
            return false;
    }
    return s.readLine(64) == kRisposta;
}

void IstanzaUnica::ricevi(QLocalSocket* s, qint64 scadenzaMs, qint64 lunghezza)
{
    const auto pronto = [this, s, scadenzaMs, lunghezza] {
        if (s->bytesAvailable() < lunghezza)
            return;
        disconnect(s, &QLocalSocket::readyRead, this, nullptr); // one request per connection
        const QByteArray corpo = s->read(lunghezza);
        QByteArray risposta;
        auto messaggi = canaleIstanza::leggiMessaggi(corpo);
        if (canaleIstanza::adessoMs() > scadenzaMs) {
            // The tool has given up by now and says that nothing was queued: so it must be.
            risposta = canaleIstanza::kScaduto;
        } else if (!messaggi) {
            risposta = canaleIstanza::kErrore + ' ' + tr("messaggi illeggibili").toUtf8();
        } else if (!m_accoglienza) {
            risposta = canaleIstanza::kNonPronto;
        } else if (const auto errore = m_accoglienza(*messaggi)) {
            risposta = canaleIstanza::kErrore + ' ' + errore->toUtf8().replace('\n', ' ');
        } else {
            risposta = canaleIstanza::kAccodati + ' ' + QByteArray::number(qsizetype(messaggi->size()));
        }
        s->write(risposta + '\n');
        s->flush();
        s->disconnectFromServer();
    };
    connect(s, &QLocalSocket::readyRead, this, pronto);
    pronto(); // what came with the first line
}
