#include "shell/widgets/IstanzaUnica.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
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
    QString percorso = QFileInfo(cartellaDati).canonicalFilePath();
    if (percorso.isEmpty())
        percorso = QDir(cartellaDati).absolutePath();
    const QByteArray h =
        QCryptographicHash::hash(percorso.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("brevomatrix-%1-%2").arg(::getuid()).arg(QString::fromLatin1(h));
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
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (!s->canReadLine()) {
                    // Any process of the user may connect: one that sends without ever ending its
                    // line must not make us hold what it sends. The only line is a few bytes long.
                    if (s->bytesAvailable() > kRigaMassima)
                        s->abort();
                    return;
                }
                if (const auto a = leggiRichiesta(s->readLine(kRigaMassima + 1))) {
                    s->write(kRisposta);
                    s->flush();
                    Q_EMIT primoPianoRichiesto(*a);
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
