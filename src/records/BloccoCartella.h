#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// The data folder is worked on by one process at a time: the program while it runs, or one command
// of the command-line tool that changes its files. A lock file in the folder says who holds it; a
// lock left by a process that died is taken over.
class BloccoCartella
{
public:
    static inline const QString kNomeFile = QStringLiteral(".brevomatrix.lock");

    explicit BloccoCartella(const QString& cartellaDati);
    ~BloccoCartella();
    BloccoCartella(const BloccoCartella&) = delete;
    BloccoCartella& operator=(const BloccoCartella&) = delete;

    // True when this process holds the folder afterwards.
    bool acquisisci();
    bool acquisito() const { return m_preso; }
    // The sentence for the user when another process holds the folder.
    QString messaggioOccupata() const;
    // The pid of the holder, 0 when unknown.
    qint64 pidDetentore() const;

private:
    QString m_cartella;
    std::unique_ptr<QLockFile> m_lock;
    bool m_preso = false;
};
