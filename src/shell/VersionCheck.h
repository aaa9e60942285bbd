#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QString>

#include <optional>
#include <thread>

class CPreferenze;
class HttpClient;

// The once-per-run update check: a short usage report posted to the update server, whose reply
// names the newest version and carries an announcement for the user.
namespace versionCheck {

inline const QByteArray kVersione = QByteArrayLiteral("01.04.00");
inline const QByteArray kVersioneFallita = QByteArrayLiteral("00.00.00");
inline const QString kAgente = QStringLiteral("BrevomatrixCheckVersion");
// A function: the translator is installed after static initialisation.
QString captionAnnuncio();
// What the check's own HTTP session is built with: a silent server must not keep the worker
// running until the program ends, and a redirect is not followed.
inline constexpr long kAttesaConnessioneMs = 30'000;
inline constexpr long kAttesaMassimaMs = 60'000;
// An announcement is a few lines; of a server that sends more, this much is read.
inline constexpr qsizetype kMassimoRisposta = 64 * 1024;

// "01.04.00" as sent and compared: 010400.
QByteArray senzaPunti();

// The report's first field, computed when the check starts; it may clear segnalaNuovaVersione.
quint32 primoCampo(const CPreferenze& preferenze, bool& segnalaNuovaVersione);

// "%u %s %x %x": first field, version without dots, volume serial, delivered messages.
QByteArray rapporto(quint32 primo, quint32 seriale, quint32 hm);

// The machine's stand-in for the system volume's serial number: the low 32 bits of the root file
// system's id; 0 when it cannot be read.
quint32 serialeVolume();

struct Esito
{
    bool riuscito = false;           // the server answered with status 200
    std::optional<QString> annuncio; // a newer version was announced: the box's text
    QByteArray curVer() const { return riuscito ? kVersione : kVersioneFallita; }
};

// The outcome of a reply; lines without their line ends, as the server sent them (Windows-1252).
Esito interpreta(long status, const QByteArrayList& righe);

// Where the report goes: BREVOMATRIX_UPDATE_URL when set (tests), else the server the build was
// configured with; empty when neither names one, and then no check is ever started.
QString indirizzo();

} // namespace versionCheck

// The worker: one request on a thread of its own, through an HTTP session handed over by whoever
// builds the services (the check's own, not the senders'). The main window neither waits for it nor
// lets it write into the preferences: the outcome arrives as a queued signal. A check still running
// when its owner goes away is interrupted, and its outcome goes nowhere.
class VersionCheck : public QObject
{
    Q_OBJECT
public:
    // http must outlive this object.
    explicit VersionCheck(HttpClient& http, QObject* parent = nullptr);
    ~VersionCheck() override;

    // Starts at most once per object; false when it has started before or url is empty.
    bool avvia(const QString& url, const QByteArray& corpo);
    bool avviato() const { return m_lavoro.joinable(); }

    // The blocking exchange (the worker's body), reachable by tests. Only http and https URLs.
    static versionCheck::Esito esegui(HttpClient& http, const QString& url, const QByteArray& corpo);

Q_SIGNALS:
    void finito(const versionCheck::Esito& esito);

private:
    HttpClient& m_http;
    std::thread m_lavoro;
};

Q_DECLARE_METATYPE(versionCheck::Esito)
