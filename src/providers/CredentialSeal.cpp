/*
 * Encrypts and decrypts stored passwords with a key read from a file at each call. proteggi and
 * sblocca both get the key from chiave, which reads it through leggiChiave and lets creaChiave
 * make one only for proteggi. An absent key file travels between them as an error with an empty
 * text, while every other failure carries a sentence for the user. Both wipe their copy of the key
 * once the cipher call is done.
 */
#include "providers/CredentialSeal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(CredentialSeal)
};
} // namespace

namespace {

// Stored blobs are recognised by this mark; with another value the existing ones would no longer
// count as sealed.
const QByteArray kMark = QByteArrayLiteral("BMS1");
constexpr qsizetype kKeySize = crypto_secretbox_KEYBYTES;
constexpr qsizetype kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr qsizetype kMacSize = crypto_secretbox_MACBYTES;

bool sodiumReady()
{
    // sodium_init answers 0 the first time, 1 when already initialised and -1 on failure, hence
    // the test for not negative. The static runs it once, even with several threads.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QString rifiutata(const QString& path, const QString& why)
{
    return Testi::tr("La chiave delle password \"%1\" non viene usata: %2.").arg(path, why);
}

// Closes a descriptor on every way out.
struct Fd
{
    // Must not be copied: each copy would close the same descriptor.
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QString CredentialSeal::defaultKeyPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("brevomatrix/secret.key"));
}

CredentialSeal::CredentialSeal(const QString& keyPath) : m_keyPath(keyPath) {}

bool CredentialSeal::sigillato(QByteArrayView bytes)
{
    // The shortest blob is that of an empty password: 4 + 24 + 16 = 44 bytes. This looks at the
    // form only; whether the content is genuine shows when sblocca opens it.
    return bytes.size() >= kMark.size() + kNonceSize + kMacSize && bytes.startsWith(kMark);
}

std::expected<QByteArray, QString> CredentialSeal::leggiChiave() const
{
    const QByteArray native = QFile::encodeName(m_keyPath);
    // Non-blocking: a FIFO in the key's place must be refused, not waited on.
    Fd f{::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (f.fd < 0) {
        // O_NOFOLLOW makes open fail with ELOOP when the last component of the path is a symbolic
        // link.
        if (errno == ELOOP)
            return std::unexpected(rifiutata(m_keyPath, Testi::tr("è un collegamento simbolico")));
        if (errno != ENOENT) {
            // There, but closed to us: the user must hear why, not that it is missing.
            return std::unexpected(
                rifiutata(m_keyPath, Testi::tr("non si riesce a leggerla (%1)").arg(qt_error_string(errno))));
        }
        return std::unexpected(QString()); // absent: the caller decides
    }
    struct stat st
    {
    };
    // The checks use the open descriptor, not the path, so they concern the very file that is read
    // below, even if the path is replaced meanwhile.
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::unexpected(rifiutata(m_keyPath, Testi::tr("non è un file normale")));
    if (st.st_uid != ::geteuid())
        return std::unexpected(rifiutata(m_keyPath, Testi::tr("appartiene a un altro utente")));
    // One permission bit for group or others is enough to refuse: 0600 passes, 0640 does not.
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        return std::unexpected(rifiutata(m_keyPath, Testi::tr("è accessibile ad altri utenti")));
    if (st.st_size != kKeySize)
        return std::unexpected(rifiutata(m_keyPath, Testi::tr("non ha la lunghezza giusta")));
    QByteArray key(kKeySize, '\0');
    if (::read(f.fd, key.data(), size_t(kKeySize)) != kKeySize)
        return std::unexpected(rifiutata(m_keyPath, Testi::tr("non si riesce a leggerla")));
    return key;
}

std::expected<void, QString> CredentialSeal::creaChiave() const
{
    const QFileInfo info(m_keyPath);
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    struct stat st
    {
    };
    // lstat does not follow links, so a symbolic link in the folder's place fails the directory
    // test below.
    if (::lstat(dir.constData(), &st) != 0) {
        // mkpath makes only the folders above; the last one is made by mkdir, so that it has mode
        // 0700 from the start.
        if (!QDir().mkpath(QFileInfo(info.absolutePath()).absolutePath()) ||
            ::mkdir(dir.constData(), 0700) != 0)
            return std::unexpected(Testi::tr("Impossibile creare la cartella \"%1\": %2")
                                       .arg(info.absolutePath(), qt_error_string(errno)));
    } else if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        // Others could swap the file under us.
        return std::unexpected(
            rifiutata(m_keyPath, Testi::tr("la sua cartella non è una cartella privata di questo utente")));
    }

    // Written whole under a temporary name created 0600, then linked into place: a second process
    // creating its own key at the same moment loses the race and reads ours.
    QByteArray tmp = QFile::encodeName(m_keyPath) + ".XXXXXX";
    // mkostemp writes the chosen name into tmp, which link and unlink then use.
    Fd f{::mkostemp(tmp.data(), O_CLOEXEC)};
    if (f.fd < 0)
        return std::unexpected(
            Testi::tr("Impossibile creare la chiave delle password: %1").arg(qt_error_string(errno)));
    QByteArray key(kKeySize, '\0');
    randombytes_buf(key.data(), size_t(kKeySize));
    // A short write counts as a failure, and fsync comes before the link, so the final name never
    // refers to a key not yet flushed.
    const bool written = ::fchmod(f.fd, 0600) == 0 &&
                         ::write(f.fd, key.constData(), size_t(kKeySize)) == kKeySize && ::fsync(f.fd) == 0;
    sodium_memzero(key.data(), size_t(key.size()));
    // Unlike a rename, link fails when the name exists. Replacing an existing key would make every
    // password sealed with it unreadable.
    const int linked = written ? ::link(tmp.constData(), QFile::encodeName(m_keyPath).constData()) : -1;
    // Saved here because unlink may change errno.
    const int linkErrno = errno;
    ::unlink(tmp.constData());
    // EEXIST is a success: another process has put its key in place, and chiave reads that one.
    if (!written || (linked != 0 && linkErrno != EEXIST))
        return std::unexpected(Testi::tr("Impossibile creare la chiave delle password: %1")
                                   .arg(qt_error_string(written ? linkErrno : errno)));
    return {};
}

std::expected<QByteArray, QString> CredentialSeal::chiave(bool create) const
{
    if (!sodiumReady())
        return std::unexpected(Testi::tr("La libreria di cifratura non si avvia."));
    auto key = leggiChiave();
    // Returns at once with a key, with a refusal that has a text, or with the empty error when the
    // key is absent and must not be created.
    if (key || !key.error().isEmpty() || !create)
        return key;
    if (QFileInfo::exists(m_keyPath) || QFileInfo(m_keyPath).isSymLink())
        return std::unexpected(rifiutata(m_keyPath, Testi::tr("non si riesce a leggerla")));
    if (auto made = creaChiave(); !made)
        return std::unexpected(made.error());
    // Read from the file rather than handed over by creaChiave, since the key in place may be
    // another process's; it also passes the same checks as any other.
    return leggiChiave();
}

std::expected<QByteArray, QString> CredentialSeal::proteggi(QByteArrayView password) const
{
    auto key = chiave(true);
    if (!key)
        return std::unexpected(key.error());
    QByteArray out = kMark;
    // Sized in full before the nonce pointer is used: a later resize could move the buffer. A
    // password of 8 bytes gives 4 + 24 + 16 + 8 = 52.
    out.resize(kMark.size() + kNonceSize + kMacSize + password.size());
    auto* nonce = reinterpret_cast<unsigned char*>(out.data() + kMark.size());
    // A fresh nonce for each call, as secretbox requires under one key; the same password sealed
    // twice gives different blobs. It is no secret and is stored in front of the box.
    randombytes_buf(nonce, size_t(kNonceSize));
    crypto_secretbox_easy(nonce + kNonceSize, reinterpret_cast<const unsigned char*>(password.data()),
                          quint64(password.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key->constData()));
    sodium_memzero(key->data(), size_t(key->size()));
    return out;
}

std::expected<QByteArray, QString> CredentialSeal::sblocca(QByteArrayView sealed) const
{
    // Also guarantees the minimum length, so the sizes computed below cannot be negative.
    if (!sigillato(sealed))
        return std::unexpected(Testi::tr("La password memorizzata non è nel formato protetto."));
    // Never creates a key here: a new one could not open a blob sealed with the lost one.
    auto key = chiave(false);
    if (!key) {
        return std::unexpected(key.error().isEmpty() ? rifiutata(m_keyPath, Testi::tr("non esiste più"))
                                                     : key.error());
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data() + kMark.size());
    // For a blob of 52 bytes the box is 52 - 4 - 24 = 24, tag included, and the clear text 24 - 16
    // = 8.
    const qsizetype boxSize = sealed.size() - kMark.size() - kNonceSize;
    QByteArray clear(boxSize - kMacSize, '\0');
    const int r = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()),
                                             nonce + kNonceSize, quint64(boxSize), nonce,
                                             reinterpret_cast<const unsigned char*>(key->constData()));
    sodium_memzero(key->data(), size_t(key->size()));
    // The tag did not verify: wrong key and altered data look the same here, so the message names
    // both.
    if (r != 0)
        return std::unexpected(
            Testi::tr("La password memorizzata non si può leggere: è stata protetta con un'altra chiave "
                      "o è stata alterata."));
    return clear;
}
