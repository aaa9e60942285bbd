#include "shell/widgets/IstanzaUnica.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

IstanzaUnica::IstanzaUnica(const QString& cartellaDati, QObject* parent)
    : QObject(parent), m_nome(nome(cartellaDati))
{
}

IstanzaUnica::~IstanzaUnica() = default;

QString IstanzaUnica::nome(const QString& cartellaDati)
{
    QString percorso = QFileInfo(cartellaDati).canonicalFilePath();
    if (percorso.isEmpty())
        percorso = QDir(cartellaDati).absolutePath();
    const QByteArray h =
        QCryptographicHash::hash(percorso.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("brevomatrix-%1-%2").arg(::getuid()).arg(QString::fromLatin1(h));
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
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (!s->canReadLine()) {
                    // Any process of the user may connect: one that sends without ever ending its
                    // line must not make us hold what it sends. The only line is a few bytes long.
                    if (s->bytesAvailable() > kRigaMassima)
                        s->abort();
                    return;
                }
                if (s->readLine(64) == kRichiesta) {
                    s->write(kRisposta);
                    s->flush();
                    Q_EMIT primoPianoRichiesto();
                }
                s->disconnectFromServer();
            });
        }
    });
    return true;
}

bool IstanzaUnica::chiediPrimoPiano(int attesaMs) const
{
    QLocalSocket s;
    s.connectToServer(m_nome);
    if (!s.waitForConnected(attesaMs))
        return false;
    s.write(kRichiesta);
    if (!s.waitForBytesWritten(attesaMs))
        return false;
    while (!s.canReadLine()) {
        if (!s.waitForReadyRead(attesaMs))
            return false;
    }
    return s.readLine(64) == kRisposta;
}
