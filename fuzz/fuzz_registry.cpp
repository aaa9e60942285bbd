// registry.ini is a text file anyone can edit and a disk can damage. Whatever it holds, walking it
// must end without a crash, every value must decode to a whole value of its kind, a value written back must
// read back the same, and a stored password must either open whole or be refused, never come back altered.
//
// A target of its own: its input is INI text, not the binary archives, and every run reads a real
// file through QSettings, which costs a hundred times a record read.
#include "FuzzKey.h"
#include "providers/CredentialSeal.h"
#include "providers/Credentials.h"
#include "records/Codec.h"
#include "records/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr int kMaxKeys = 64;
constexpr int kMaxDepth = 8;
constexpr int kMaxValues = 256;
constexpr int kMaxWrittenBack = 2;
constexpr qsizetype kRoom = 1 << 20;

[[noreturn]] void fault()
{
    std::abort();
}

void require(bool ok)
{
    if (!ok)
        fault();
}

bool sameName(const QByteArray& a, const QByteArray& b)
{
    return QString::compare(codec::fromWin1252(a), codec::fromWin1252(b), Qt::CaseInsensitive) == 0;
}

// A folder of this process with the password key in it, and the two files every input goes through.
struct Folder
{
    // Thousands of small files a second: in memory where the system offers a tmpfs.
    static QString root()
    {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        return (shm.isDir() && shm.isWritable() ? shm.absoluteFilePath() : QDir::tempPath()) +
               QStringLiteral("/brevo-fuzz-XXXXXX");
    }

    QTemporaryDir dir{root()};
    QString keyPath = dir.filePath(QStringLiteral("secret.key"));
    CredentialSeal protezione{keyPath};
    QString path = dir.filePath(QStringLiteral("registry.ini"));
    QString copyPath = dir.filePath(QStringLiteral("copia.ini"));
    QByteArray nativePath = QFile::encodeName(path);
    time_t stamp = 1000000000;

    Folder() { require(dir.isValid() && fuzzkey::write(keyPath)); }

    // QSettings keeps what it parsed per path and parses again only when the file's size or time
    // changed: two inputs of one size written in the same millisecond would pass for one file.
    void write(const uint8_t* data, size_t size)
    {
        QFile file(path);
        require(file.open(QIODevice::WriteOnly) &&
                file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
        file.close();
        const struct timespec times[2] = {{++stamp, 0}, {stamp, 0}};
        require(::utimensat(AT_FDCWD, nativePath.constData(), times, 0) == 0);
        QFile::remove(copyPath);
    }
};

struct Walk
{
    Registry& reg;
    Registry& copy;
    int keys = 0;
    int values = 0;
    int writtenBack = 0;

    void value(const QByteArray& key, const QByteArray& name)
    {
        const auto v = reg.queryValue(key, name, kRoom);
        if (!v) {
            // A value QSettings holds but that is not one of ours ("dword:" without a number).
            require(v.error().kind == Registry::Error::NotFound);
            return;
        }
        require(sameName(v->name, name));
        if (v->type == Registry::Type::Dword)
            require(v->data.size() == 4);
        if (v->type == Registry::Type::Sz)
            require(v->data.endsWith('\0'));

        // Written back with the writer of its kind into a key of its own, it reads back the same.
        if (writtenBack >= kMaxWrittenBack)
            return;
        const QByteArray target = QByteArrayLiteral("Copia\\") + QByteArray::number(writtenBack++);
        Registry::Result<void> w;
        switch (v->type) {
        case Registry::Type::Dword:
            w = copy.setDword(target, v->name, qFromLittleEndian<quint32>(v->data.constData()));
            break;
        case Registry::Type::Sz:
            w = copy.setString(target, v->name, QByteArrayView(v->data).chopped(1));
            break;
        case Registry::Type::Binary:
            w = copy.setBinary(target, v->name, v->data);
            break;
        }
        require(w.has_value());
        const auto back = copy.queryValue(target, v->name, kRoom);
        require(back && back->name == v->name && back->type == v->type && back->data == v->data);
    }

    void key(const QByteArray& path, int depth)
    {
        if (++keys > kMaxKeys)
            return;
        const QByteArrayList names = reg.valueNames(path);
        for (qsizetype i = 0; i < names.size() && values < kMaxValues; ++i, ++values)
            value(path, names[i]);

        if (depth >= kMaxDepth)
            return;
        const QByteArrayList subkeys = reg.subkeys(path);
        for (const QByteArray& sub : subkeys) {
            // A name that is empty or holds the separator cannot be addressed as one key below.
            if (sub.isEmpty() || sub.contains('\\'))
                continue;
            key(path.isEmpty() ? sub : path + '\\' + sub, depth + 1);
        }
    }
};

// The first value of each provider's key: a login and a password, each at most 255 characters; a
// sealed password that opens is the one sealed, and the same blob with one byte changed does not.
void credentials(Registry& reg, const CredentialSeal& protezione)
{
    const Credentials reader(reg, protezione);
    int seen = 0;
    for (const QByteArray& provider : reg.subkeys(Credentials::kChiave)) {
        if (++seen > kMaxKeys)
            break;
        QString why;
        const auto pair = reader.leggi(provider, &why);
        if (!pair)
            continue;
        require(why.isEmpty());
        require(pair->login.size() <= Credentials::kMassimo &&
                pair->password.size() <= Credentials::kMassimo);
        if (pair->inChiaro)
            continue;
        const auto sealed = reg.enumValue(Credentials::kChiave + provider, 0, 1024);
        require(sealed && CredentialSeal::sigillato(sealed->data));
        // Past the mark: in the nonce, in the middle, in the last byte.
        for (qsizetype at : {qsizetype(4), sealed->data.size() / 2, sealed->data.size() - 1}) {
            QByteArray altered = sealed->data;
            altered[at] = char(altered[at] ^ 0x01);
            require(!protezione.sblocca(altered));
        }
        const auto again = protezione.proteggi(pair->password);
        require(again && protezione.sblocca(*again) == pair->password);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Folder folder;
    folder.write(data, size);
    Registry reg(folder.path);
    Registry copy(folder.copyPath);
    Walk walk{reg, copy};
    walk.key(QByteArray(), 0);
    credentials(reg, folder.protezione);
    return 0;
}
