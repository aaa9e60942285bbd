#include "records/FolderLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(FolderLock)
};
} // namespace

namespace {

qint64 pidScritto(int fd)
{
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0)
        return 0;
    bool ok = false;
    const qint64 pid = QByteArray(buf, n).split('\n').first().trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

} // namespace

FolderLock::FolderLock(const QString& cartellaDati)
    : m_cartella(cartellaDati), m_percorso(QDir(cartellaDati).filePath(kNomeFile))
{
}

FolderLock::~FolderLock()
{
    if (m_fd < 0)
        return;
    // Removed while still held: a process that opened it meanwhile finds, once it has the lock,
    // that the name no longer leads to its file, and starts again.
    ::unlink(QFile::encodeName(m_percorso).constData());
    ::close(m_fd);
}

bool FolderLock::acquisisci()
{
    if (m_fd >= 0)
        return true;
    m_occupata = false;
    m_pidDetentore = 0;
    m_errore.clear();
    const QByteArray path = QFile::encodeName(m_percorso);
    for (int tentativo = 0; tentativo < 10; ++tentativo) {
        // Held through a descriptor open for reading only: a lock needs no write, and a folder
        // whose file system is to be remounted read-only must have no file open for writing.
        const int fd =
            ::open(path.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0) {
            m_errore = errno == ELOOP ? Testi::tr("è un collegamento simbolico") : qt_error_string(errno);
            return false;
        }
        struct stat aperto
        {
        };
        if (::fstat(fd, &aperto) != 0 || !S_ISREG(aperto.st_mode)) {
            m_errore = Testi::tr("non è un file normale");
            ::close(fd);
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int code = errno;
            if (code == EWOULDBLOCK) {
                m_occupata = true;
                m_pidDetentore = pidScritto(fd);
            } else {
                m_errore = qt_error_string(code);
            }
            ::close(fd);
            return false;
        }
        struct stat ora
        {
        };
        if (::stat(path.constData(), &ora) != 0 || ora.st_ino != aperto.st_ino ||
            ora.st_dev != aperto.st_dev) {
            ::close(fd); // its holder removed it while leaving: the next holder's file is a new one
            continue;
        }
        // Only for the message of whoever comes next; the lock holds without it (a full disk).
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        const int w = ::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (w >= 0) {
            if (::ftruncate(w, 0) == 0)
                (void)!::write(w, pid.constData(), size_t(pid.size()));
            ::close(w);
        }
        m_fd = fd;
        return true;
    }
    m_errore = qt_error_string(EAGAIN);
    return false;
}

QString FolderLock::messaggioOccupata() const
{
    const QString cartella = QDir::toNativeSeparators(m_cartella);
    if (!m_occupata) {
        return Testi::tr("Impossibile riservare la cartella dei dati \"%1\" (%2: %3): i suoi file non "
                         "vengono toccati.")
            .arg(cartella, kNomeFile, m_errore.isEmpty() ? Testi::tr("non è utilizzabile") : m_errore);
    }
    if (m_pidDetentore > 0)
        return Testi::tr(
                   "La cartella dei dati \"%1\" è già in uso da un'altra copia di Brevomatrix (processo "
                   "%2): i suoi file non vengono toccati.")
            .arg(cartella)
            .arg(m_pidDetentore);
    return Testi::tr("La cartella dei dati \"%1\" è già in uso da un'altra copia di Brevomatrix: i suoi file "
                     "non vengono toccati.")
        .arg(cartella);
}

std::optional<qint64> FolderLock::detentore(const QString& cartellaDati)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(QDir(cartellaDati).filePath(kNomeFile)).constData(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return std::nullopt; // no file: nobody has held it since its last holder left
    // The kernel's table of locks names each flock by its file's device and inode:
    // "1: FLOCK  ADVISORY  WRITE 4242 08:01:131090 0 EOF" (a waiting one has "->" before its type).
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray file = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(quint64(st.st_ino));
    for (const QByteArray& riga : locks.readAll().split('\n')) {
        const QList<QByteArray> campi = riga.simplified().split(' ');
        if (campi.size() < 6 || campi.contains("->"))
            continue;
        if (campi[1] != "FLOCK" || campi[5] != file)
            continue;
        bool ok = false;
        const qint64 pid = campi[4].toLongLong(&ok);
        return ok && pid > 0 ? pid : 0;
    }
    return std::nullopt;
}
