/*
 * Mounts a size-limited tmpfs on a fresh temporary folder and provokes full and read-only states
 * on it. Filling appends to a hidden file until a write fails, then cuts pages off its end;
 * draining deletes that file. The destructor unmounts before it removes the folder.
 */
#include "common/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
constexpr int kPage = 4096;
}

SmallDisk::SmallDisk(int kilobytes)
{
    QTemporaryDir base;
    // The folder has to outlive this local object; the destructor deletes it.
    base.setAutoRemove(false);
    m_base = base.path();
    m_path = m_base + QStringLiteral("/disk");
    QDir().mkpath(m_path);
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0777";
    if (::mount("brevotest", QFile::encodeName(m_path).constData(), "tmpfs", 0, options.constData()) == 0)
        m_mounted = true;
    else
        m_reason = QStringLiteral("cannot mount a tmpfs here (%1)").arg(qt_error_string(errno));
}

SmallDisk::~SmallDisk()
{
    // A lazy unmount works even while a file on the disk is still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    QDir(m_base).removeRecursively();
}

bool SmallDisk::fill(int freePages)
{
    const QByteArray filler = QFile::encodeName(m_path + QStringLiteral("/.filler"));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(kPage, 'f');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    const bool full = errno == ENOSPC;
    if (full && freePages > 0) {
        const off_t size = ::lseek(fd, 0, SEEK_END);
        // With one free page, a filler of 1,048,576 bytes is cut to 1,044,480; a negative size
        // becomes 0.
        const off_t keep = size - off_t(freePages) * kPage;
        (void)!::ftruncate(fd, keep > 0 ? keep : 0);
    }
    ::close(fd);
    return full;
}

void SmallDisk::drain()
{
    QFile::remove(m_path + QStringLiteral("/.filler"));
}

bool SmallDisk::setReadOnly(bool readOnly)
{
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return ::mount("brevotest", QFile::encodeName(m_path).constData(), "tmpfs", flags, nullptr) == 0;
}
