#include "shell/VersionCheck.h"

#include "providers/HttpClient.h"
#include "records/Codec.h"
#include "shell/CPreferenze.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QUrl>

#include <sys/statvfs.h>

#ifndef BREVO_UPDATE_SERVER
#define BREVO_UPDATE_SERVER ""
#endif

namespace versionCheck {

QString captionAnnuncio()
{
    return QCoreApplication::translate("versione", "Nuova versione di brevomatrix rilevata!!!");
}

QByteArray senzaPunti()
{
    QByteArray v = kVersione;
    return v.replace('.', QByteArray());
}

quint32 primoCampo(const CPreferenze& preferenze, bool& segnalaNuovaVersione)
{
    if (preferenze.EnhancedSend != 0)
        return 0;
    if (preferenze.hm % 500 == 0)
        segnalaNuovaVersione = true;
    if (segnalaNuovaVersione) {
        segnalaNuovaVersione = false;
        return 1;
    }
    return 0;
}

QByteArray rapporto(quint32 primo, quint32 seriale, quint32 hm)
{
    return QByteArray::number(primo) + ' ' + senzaPunti() + ' ' + QByteArray::number(seriale, 16) + ' ' +
           QByteArray::number(hm, 16);
}

quint32 serialeVolume()
{
    struct statvfs s
    {
    };
    if (::statvfs("/", &s) != 0)
        return 0;
    return quint32(s.f_fsid & 0xFFFFFFFFu);
}

Esito interpreta(long status, const QByteArrayList& righe)
{
    Esito e;
    if (status != 200)
        return e;
    e.riuscito = true;
    if (righe.isEmpty())
        return e;
    // Byte-wise, as the server has always been read: a lone "1" is newer than 010400, 009999 is not.
    if (righe.first() > senzaPunti()) {
        QString testo;
        for (qsizetype i = 1; i < righe.size(); ++i)
            testo += codec::fromWin1252(righe[i]) + u'\n';
        e.annuncio = testo;
    }
    return e;
}

QString indirizzo()
{
    const QByteArray env = qgetenv("BREVOMATRIX_UPDATE_URL");
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    const QString host = QStringLiteral(BREVO_UPDATE_SERVER);
    if (host.isEmpty())
        return {};
    return QStringLiteral("http://%1:80/cgi-bin/Stats").arg(host);
}

} // namespace versionCheck

VersionCheck::VersionCheck(HttpClient& http, QObject* parent) : QObject(parent), m_http(http)
{
    qRegisterMetaType<versionCheck::Esito>();
}

VersionCheck::~VersionCheck()
{
    if (!m_lavoro.joinable())
        return;
    // The session gives the request up within a fraction of a second, whatever the server does:
    // the window that goes away waits for that, never for the server.
    m_http.interrompi();
    m_lavoro.join();
    m_http.riprendi();
}

bool VersionCheck::avvia(const QString& url, const QByteArray& corpo)
{
    if (m_lavoro.joinable() || url.isEmpty())
        return false;
    m_lavoro = std::thread([this, url, corpo] {
        const versionCheck::Esito esito = esegui(m_http, url, corpo);
        // Posted to this object: the destructor joins this thread first, and a posted event of an
        // object that is deleted is dropped with it.
        QMetaObject::invokeMethod(
            this, [this, esito] { Q_EMIT finito(esito); }, Qt::QueuedConnection);
    });
    return true;
}

versionCheck::Esito VersionCheck::esegui(HttpClient& http, const QString& url, const QByteArray& corpo)
{
    const QUrl u(url);
    const QString schema = u.scheme().toLower();
    if (!u.isValid() || u.host().isEmpty() || (schema != u"http" && schema != u"https"))
        return {};
    HttpClient::PostRequest richiesta;
    richiesta.tls = schema == u"https";
    richiesta.host = u.host(QUrl::FullyEncoded).toLatin1();
    richiesta.port = u.port(richiesta.tls ? 443 : 80);
    richiesta.path = u.path(QUrl::FullyEncoded).toLatin1();
    if (u.hasQuery())
        richiesta.path += '?' + u.query(QUrl::FullyEncoded).toLatin1();
    richiesta.body = corpo;

    QByteArrayList righe;
    qsizetype letti = 0;
    // Of a longer reply the lines that fit are read (the version line among them), and the rest is
    // not fetched; the line that crosses the limit is not shown.
    const auto riga = [&](const QByteArray& r) {
        letti += r.size() + 1;
        if (letti > versionCheck::kMassimoRisposta)
            return false;
        righe.append(r.endsWith('\r') ? r.chopped(1) : r);
        return true;
    };
    if (!http.open())
        return {};
    const HttpClient::Result esito = http.post(richiesta, riga);
    const int status = http.lastStatus();
    http.close();
    if (esito)
        return {};
    return versionCheck::interpreta(status, righe);
}
