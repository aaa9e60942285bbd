#pragma once

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

// The password key of the registry fuzzing, the same in the target and in the seed maker, so that
// the seeds' sealed passwords open and the fuzzer starts from values that unseal.
namespace fuzzkey {

inline const QByteArray kKey = QByteArrayLiteral("brevomatrix fuzzing key, 32 byte");
static_assert(sizeof("brevomatrix fuzzing key, 32 byte") == 33);

// Writes the key as the program keeps its own: a regular file of this user, mode 0600.
inline bool write(const QString& path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, kKey.constData(), size_t(kKey.size())) == kKey.size();
    return (::close(fd) == 0) && ok;
}

} // namespace fuzzkey
