#pragma once

#include <QString>

#include <optional>

// The data folder is worked on by one process at a time: the program while it runs, or one command
// of the command-line tool that changes its files.
//
// The hold is an advisory lock (flock) on a file in the folder, so it ends with the process that
// took it however that process ends: a file left behind by a killed holder, empty or holding
// anything at all, blocks nobody. The file also names the holder's pid, for the message.
class FolderLock
{
public:
    static inline const QString kNomeFile = QStringLiteral(".brevomatrix.lock");

    explicit FolderLock(const QString& cartellaDati);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // True when this process holds the folder afterwards.
    bool acquisisci();
    bool acquisito() const { return m_fd >= 0; }
    // After a failed acquisisci: another process holds the folder (false: the lock itself failed).
    bool occupata() const { return m_occupata; }
    // The sentence for the user after a failed acquisisci: who holds the folder, or what failed.
    QString messaggioOccupata() const;
    // The pid of the holder, 0 when unknown.
    qint64 pidDetentore() const { return m_pidDetentore; }

    // Whether a process holds the folder now, found without taking it (a reader that took it even
    // for a moment could make the program's start fail): its pid, 0 when it cannot be told; none
    // when nobody holds it, or when that cannot be known.
    static std::optional<qint64> detentore(const QString& cartellaDati);

private:
    QString m_cartella;
    QString m_percorso;
    int m_fd = -1;
    bool m_occupata = false;
    qint64 m_pidDetentore = 0;
    QString m_errore;
};
