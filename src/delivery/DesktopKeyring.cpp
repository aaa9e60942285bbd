/*
 * Turns QtKeychain's asynchronous jobs into blocking calls that read, write and delete a password.
 * The three public operations go through esegui, which posts a job to one shared thread, sleeps on
 * a condition variable and wakes with the result or at the time-out. Error and data travel back in
 * a Risposta owned jointly by caller and job. Any error other than a missing entry goes to perso,
 * which marks this keyring as lost, and from then on esegui answers without posting anything.
 */
#include "delivery/DesktopKeyring.h"

#include "records/Codec.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <condition_variable>
#include <mutex>

namespace {

const QString kServizio = QStringLiteral("brevomatrix");

// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(DesktopKeyring)
};

// QtKeychain runs its jobs one after the other on the thread that made its first one, for the whole
// process: so there is one such thread, whatever the number of keyrings made, and it is not ended
// before the application is.
QThread* g_filo = nullptr;
QObject* g_contesto = nullptr;

void fermaFilo()
{
    // Runs while the application object is being destroyed. The thread object is not deleted,
    // since the wait can end with the thread still running and Qt aborts when a running QThread is
    // destroyed.
    g_filo->quit();
    // A job the keyring never answers does not keep the program from ending.
    g_filo->wait(1000);
}

QObject* contesto()
{
    static std::once_flag una;
    // Keyrings may be made on several threads at once: one builds the thread, the others wait here
    // until both pointers are set.
    std::call_once(una, [] {
        g_filo = new QThread;
        g_filo->setObjectName(QStringLiteral("portachiavi"));
        g_contesto = new QObject;
        // Moved before the thread starts; calls queued to this object are held until its event
        // loop runs.
        g_contesto->moveToThread(g_filo);
        g_filo->start();
        qAddPostRoutine(fermaFilo);
    });
    return g_contesto;
}

} // namespace

// One question's answer. The job writes it under lock and sets finita; shared ownership keeps it
// alive for a job that ends after its caller has given up.
struct DesktopKeyring::Risposta
{
    std::mutex lock;
    std::condition_variable cv;
    bool finita = false;
    QKeychain::Error errore = QKeychain::NoError;
    QString testo;
    QByteArray dati;
};

DesktopKeyring::DesktopKeyring(std::chrono::milliseconds attesa) : m_attesa(attesa)
{
    if (!busDiSessione()) {
        // Set without the lock, as no other thread can know the object yet. m_contesto stays null,
        // which is harmless only because esegui checks m_perso first.
        m_perso = true;
        m_motivo = Testi::tr("nessun bus di sessione, quindi nessun portachiavi del desktop");
        return;
    }
    m_contesto = contesto();
}

DesktopKeyring::~DesktopKeyring() = default;

bool DesktopKeyring::disponibile() const
{
    return !m_perso;
}

QString DesktopKeyring::motivo() const
{
    std::lock_guard g(m_motivoLock);
    return m_motivo;
}

void DesktopKeyring::perso(const QString& perche)
{
    std::lock_guard g(m_motivoLock);
    // The first reason is kept and later ones are dropped. Flag and reason change under one lock,
    // so whoever sees the flag set and then calls motivo() gets the text.
    if (!m_perso.exchange(true))
        m_motivo = perche;
}

std::shared_ptr<DesktopKeyring::Risposta> DesktopKeyring::esegui(Operazione op, const QString& nome,
                                                                 const QByteArray& dati)
{
    auto risposta = std::make_shared<Risposta>();
    if (m_perso) {
        risposta->finita = true;
        risposta->errore = QKeychain::NoBackendAvailable;
        risposta->testo = motivo();
        return risposta;
    }
    // Held until the return, wait included, so a caller's time-out starts when its own question is
    // posted, not while it queues behind another.
    std::lock_guard uno(m_uno);
    QMetaObject::invokeMethod(
        m_contesto,
        [contesto = m_contesto, risposta, op, nome, dati] {
            QKeychain::Job* job = nullptr;
            switch (op) {
            case Operazione::Leggi:
                job = new QKeychain::ReadPasswordJob(kServizio, contesto);
                break;
            case Operazione::Scrivi: {
                auto* w = new QKeychain::WritePasswordJob(kServizio, contesto);
                // As text, so that the keyring's own tools show the password the user typed.
                w->setTextData(codec::fromWin1252(dati));
                job = w;
                break;
            }
            case Operazione::Elimina:
                job = new QKeychain::DeletePasswordJob(kServizio, contesto);
                break;
            }
            // The job deletes itself after finished, so the handler below copies out all that is
            // needed.
            job->setAutoDelete(true);
            job->setKey(nome);
            QObject::connect(job, &QKeychain::Job::finished, contesto, [risposta, op](QKeychain::Job* j) {
                std::lock_guard g(risposta->lock);
                risposta->errore = j->error();
                risposta->testo = j->errorString();
                if (op == Operazione::Leggi && j->error() == QKeychain::NoError)
                    risposta->dati =
                        codec::toWin1252(static_cast<QKeychain::ReadPasswordJob*>(j)->textData());
                risposta->finita = true;
                risposta->cv.notify_all();
            });
            job->start();
        },
        Qt::QueuedConnection);

    std::unique_lock g(risposta->lock);
    // The predicate is tested before sleeping, so an answer that came before the wait is not
    // missed.
    if (!risposta->cv.wait_for(g, m_attesa, [&] { return risposta->finita; })) {
        g.unlock();
        perso(Testi::tr("il portachiavi del desktop non ha risposto entro %1 s")
                  .arg(std::chrono::duration_cast<std::chrono::seconds>(m_attesa).count()));
        // A fresh answer, because the late job may still write into the first one while the caller
        // reads without the lock.
        auto scaduta = std::make_shared<Risposta>();
        scaduta->finita = true;
        scaduta->errore = QKeychain::NoBackendAvailable;
        scaduta->testo = motivo();
        return scaduta;
    }
    // No service on the bus, no backend, access refused: this session offers no keyring to use.
    switch (risposta->errore) {
    case QKeychain::NoError:
    // A missing entry is a normal reply from a working keyring, so the keyring stays in use.
    case QKeychain::EntryNotFound:
        break;
    default:
        perso(Testi::tr("portachiavi del desktop non disponibile: %1").arg(risposta->testo));
        break;
    }
    return risposta;
}

std::expected<QByteArray, Keyring::Errore> DesktopKeyring::leggi(const QString& nome)
{
    const auto r = esegui(Operazione::Leggi, nome, {});
    if (r->errore == QKeychain::NoError)
        return r->dati;
    // True in Errore marks an absent entry; false marks a keyring that could not be used, with the
    // reason perso recorded.
    if (r->errore == QKeychain::EntryNotFound)
        return std::unexpected(Errore{true, Testi::tr("la password non è nel portachiavi del desktop")});
    return std::unexpected(Errore{false, motivo()});
}

std::optional<Keyring::Errore> DesktopKeyring::scrivi(const QString& nome, const QByteArray& password)
{
    const auto r = esegui(Operazione::Scrivi, nome, password);
    if (r->errore == QKeychain::NoError)
        return std::nullopt;
    return Errore{false, motivo()};
}

std::optional<Keyring::Errore> DesktopKeyring::elimina(const QString& nome)
{
    const auto r = esegui(Operazione::Elimina, nome, {});
    if (r->errore == QKeychain::NoError)
        return std::nullopt;
    if (r->errore == QKeychain::EntryNotFound)
        return Errore{true, Testi::tr("la password non è nel portachiavi del desktop")};
    return Errore{false, motivo()};
}
