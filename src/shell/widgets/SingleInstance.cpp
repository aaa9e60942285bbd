#include "shell/widgets/SingleInstance.h"

#include "shell/InstanceChannel.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>
#include <unistd.h>

SingleInstance::SingleInstance(const QString& cartellaDati, QObject* parent)
    : QObject(parent), m_nome(nome(cartellaDati))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::nome(const QString& cartellaDati)
{
    return instanceChannel::nome(cartellaDati);
}

namespace {

// A token goes into a line of text, the environment and a window property: printable ASCII only.
bool tokenValido(const QByteArray& t)
{
    if (t.isEmpty() || t.size() > SingleInstance::kTokenMassimo)
        return false;
    return std::all_of(t.begin(), t.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

QByteArray soloValido(const QByteArray& t)
{
    return tokenValido(t) ? t : QByteArray();
}

} // namespace

SingleInstance::Attivazione SingleInstance::attivazioneDaAmbiente()
{
    return {soloValido(qgetenv("XDG_ACTIVATION_TOKEN")), soloValido(qgetenv("DESKTOP_STARTUP_ID"))};
}

QByteArray SingleInstance::richiesta(const Attivazione& a)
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

std::optional<SingleInstance::Attivazione> SingleInstance::leggiRichiesta(const QByteArray& riga)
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

bool SingleInstance::ascolta()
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
            if (!instanceChannel::stessoUtente(s->socketDescriptor())) {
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
                } else if (const auto t = instanceChannel::leggiTestata(riga)) {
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

bool SingleInstance::chiediPrimoPiano(const Attivazione& attivazione, int attesaMs) const
{
    const QByteArray riga = richiesta(attivazione);
    if (chiedi(riga, attesaMs))
        return true;
    // A program of an older version answers only the plain request.
    return riga != kRichiesta && chiedi(kRichiesta, attesaMs);
}

bool SingleInstance::chiedi(const QByteArray& riga, int attesaMs) const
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

void SingleInstance::ricevi(QLocalSocket* s, qint64 scadenzaMs, qint64 lunghezza)
{
    const auto pronto = [this, s, scadenzaMs, lunghezza] {
        if (s->bytesAvailable() < lunghezza)
            return;
        disconnect(s, &QLocalSocket::readyRead, this, nullptr); // one request per connection
        const QByteArray corpo = s->read(lunghezza);
        QByteArray risposta;
        auto messaggi = instanceChannel::leggiMessaggi(corpo);
        if (instanceChannel::adessoMs() > scadenzaMs) {
            // The tool has given up by now and says that nothing was queued: so it must be.
            risposta = instanceChannel::kScaduto;
        } else if (!messaggi) {
            risposta = instanceChannel::kErrore + ' ' + tr("messaggi illeggibili").toUtf8();
        } else if (!m_accoglienza) {
            risposta = instanceChannel::kNonPronto;
        } else if (const auto errore = m_accoglienza(*messaggi)) {
            risposta = instanceChannel::kErrore + ' ' + errore->toUtf8().replace('\n', ' ');
        } else {
            risposta = instanceChannel::kAccodati + ' ' + QByteArray::number(qsizetype(messaggi->size()));
        }
        s->write(risposta + '\n');
        s->flush();
        s->disconnectFromServer();
    };
    connect(s, &QLocalSocket::readyRead, this, pronto);
    pronto(); // what came with the first line
}
