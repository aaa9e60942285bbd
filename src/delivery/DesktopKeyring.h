#pragma once

#include "providers/Keyring.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

class QObject;

// The session's keyring (Secret Service: GNOME Keyring, KWallet) through QtKeychain, under the
// service name "brevomatrix".
//
// QtKeychain's jobs are asynchronous and run one after the other in the thread that made the first
// of them; a job the keyring never answers (a daemon stopped, an unlock prompt left open) would hold
// up every later one. So the jobs live on one thread of their own with its event loop, and a caller,
// on whatever thread, waits for its answer at most `attesa`: after a time-out the keyring counts as
// gone for the rest of the run and every call fails at once. Without a session bus (cron, a bare
// console) nothing is asked at all.
class DesktopKeyring : public Keyring
{
public:
    static constexpr auto kAttesa = std::chrono::seconds(15); // an unlock prompt needs a moment

    explicit DesktopKeyring(std::chrono::milliseconds attesa = kAttesa);
    ~DesktopKeyring() override;
    DesktopKeyring(const DesktopKeyring&) = delete;
    DesktopKeyring& operator=(const DesktopKeyring&) = delete;

    bool disponibile() const override;
    QString motivo() const override;

    std::expected<QByteArray, Errore> leggi(const QString& nome) override;
    std::optional<Errore> scrivi(const QString& nome, const QByteArray& password) override;
    std::optional<Errore> elimina(const QString& nome) override;

    // Whether this process has a session bus to look for a keyring on. Inline: the programs ask it
    // before they load the module this class lives in.
    static bool busDiSessione()
    {
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return true;
        // A systemd user session puts the bus here and D-Bus finds it without the variable.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        return !runtime.isEmpty() && QFileInfo(QDir(runtime).filePath(QStringLiteral("bus"))).exists();
    }

private:
    struct Risposta;
    enum class Operazione
    {
        Leggi,
        Scrivi,
        Elimina
    };
    std::shared_ptr<Risposta> esegui(Operazione op, const QString& nome, const QByteArray& dati);
    void perso(const QString& perche);

    std::chrono::milliseconds m_attesa;
    QObject* m_contesto = nullptr; // lives on the keyring's thread
    std::mutex m_uno;              // one question at a time, as QtKeychain asks them anyway
    std::atomic<bool> m_perso{false};
    mutable std::mutex m_motivoLock;
    QString m_motivo;
};
