/*
 * Builds the bytes of a queue file in memory and swaps them in for the file on disk. serializza()
 * puts the record count first and the records after it. conConteggio() gives the same layout from
 * bytes that accodaRecord() gathered, so those records need no second serializing. scrivi() then
 * takes the finished bytes.
 */
#include "records/ScritturaCode.h"

#include "records/CListaSMS.h"

#include <QBuffer>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scritturaCode {

QByteArray serializza(const CListaSMS& lista, std::span<const CSMS> inPiu)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        ArchiveWriter out(buffer);
        out.writeCount(quint32(lista.size() + inPiu.size()));
        for (const CSMS& m : lista)
            m.Serialize(out);
        for (const CSMS& m : inPiu)
            m.Serialize(out);
        (void)out.flush();
    }
    return bytes;
}

void accodaRecord(QByteArray& out, const CSMS& m)
{
    QBuffer buffer(&out);
    // Without Append, writing would start at byte 0, over the records already in out.
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    ArchiveWriter w(buffer);
    m.Serialize(w);
    (void)w.flush();
}

QByteArray conConteggio(quint32 n, QByteArrayView records)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        ArchiveWriter out(buffer);
        out.writeCount(n);
        out.writeRaw(records);
        (void)out.flush();
    }
    return bytes;
}

bool scrivi(const QString& path, const QByteArray& bytes, QString* errore)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray tmp = target + ".XXXXXX";
    const auto fail = [&](int code) {
        if (errore)
            *errore = qt_error_string(code);
        return false;
    };
    // Beside the target, so that the rename stays within one file system.
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    struct stat st
    {
    };
    mode_t mode;
    if (::stat(target.constData(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so it is put back at once. A mask of 077 turns
        // 0644 into 0600.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0644 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    // A write may take only part of the bytes, so the loop goes on from done; an interrupted one
    // is repeated.
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? n : 0;
    }
    // Kept now because close() may change errno.
    const int writeErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp.constData(), target.constData()) == 0)
        return true;
    // If ok still holds, it was the rename that failed, and errno is its own.
    const int code = ok ? errno : writeErrno;
    ::unlink(tmp.constData());
    return fail(code ? code : EIO);
}

} // namespace scritturaCode
