/*
 * Claims the data folder through a lock file, remembers success in m_preso until destruction, and
 * reads the holder's pid from that same file for the refusal message.
 */
#include "records/BloccoCartella.h"

#include <QDir>

BloccoCartella::BloccoCartella(const QString& cartellaDati)
    : m_cartella(cartellaDati), m_lock(std::make_unique<QLockFile>(QDir(cartellaDati).filePath(kNomeFile)))
{
    // A holder that runs for hours is still the holder: only a dead process frees the folder.
    m_lock->setStaleLockTime(0);
}

BloccoCartella::~BloccoCartella()
{
    if (m_preso)
        m_lock->unlock();
}

bool BloccoCartella::acquisisci()
{
    // A lock already held is not tried again, as QLockFile does not nest; 0 means answer at once,
    // without waiting.
    if (!m_preso)
        m_preso = m_lock->tryLock(0);
    return m_preso;
}

qint64 BloccoCartella::pidDetentore() const
{
    qint64 pid = 0;
    QString host, app;
    // A lock file that is gone or unreadable gives 0, and the message then omits the process.
    return m_lock->getLockInfo(&pid, &host, &app) ? pid : 0;
}

QString BloccoCartella::messaggioOccupata() const
{
    const qint64 pid = pidDetentore();
    QString text = QStringLiteral("La cartella dei dati \"%1\" è già in uso da un'altra copia di Brevomatrix")
                       .arg(QDir::toNativeSeparators(m_cartella));
    if (pid > 0)
        text += QStringLiteral(" (processo %1)").arg(pid);
    return text + QStringLiteral(": i suoi file non vengono toccati.");
}
