#include "records/CheckedFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(FileSicuro)
};
} // namespace

namespace checkedFile {

namespace {

// The temporary files of this writer: NAME.tmp.XXXXXX.
const QByteArray kTmp = QByteArrayLiteral(".tmp.");
constexpr int kCasuali = 6;

QString sistema(int code)
{
    return qt_error_string(code);
}

// Reasons, without the file's name: the callers' sentences name it.
QString nonRegolare(mode_t mode)
{
    const char* cosa = S_ISDIR(mode)                    ? "una cartella"
                       : S_ISFIFO(mode)                 ? "una FIFO"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "un dispositivo"
                       : S_ISSOCK(mode)                 ? "un socket"
                                                        : "un oggetto sconosciuto";
    return Testi::tr("è %1, non un file normale").arg(QLatin1String(cosa));
}

QString collegamentoInterrotto()
{
    return Testi::tr("è un collegamento simbolico a un file che non esiste");
}

bool tuttoScritto(int fd, QByteArrayView bytes, int* code)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *code = n < 0 ? errno : EIO;
            return false;
        }
        done += n;
    }
    return true;
}

// A new file that only this call can have made: O_EXCL under a random name, created with 0644 so
// that the process's umask applies (asking for the umask would change it for every thread), or
// with the stricter bits it is about to take, so that it is never readable by more than that.
int creaTemporaneo(const QByteArray& target, QByteArray& tmp, int* code, mode_t creazione)
{
    static constexpr char kAlfabeto[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int tentativo = 0; tentativo < 100; ++tentativo) {
        tmp = target + kTmp;
        for (int i = 0; i < kCasuali; ++i)
            tmp += kAlfabeto[QRandomGenerator::global()->bounded(int(sizeof kAlfabeto - 1))];
        const int fd =
            ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, creazione);
        if (fd >= 0 || errno != EEXIST) {
            *code = errno;
            return fd;
        }
    }
    *code = EEXIST;
    return -1;
}

bool alfanumerico(QByteArrayView s, bool* soloMinuscole)
{
    *soloMinuscole = true;
    for (char c : s) {
        const bool lower = c >= 'a' && c <= 'z';
        if (!lower && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9'))
            return false;
        *soloMinuscole = *soloMinuscole && lower;
    }
    return true;
}

void pulisciCartella(const QString& path)
{
    const QFileInfo info(path);
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    const QByteArray base = QFile::encodeName(info.fileName()) + '.';
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return;
    while (const dirent* e = ::readdir(d)) {
        const QByteArrayView name(e->d_name);
        if (!name.startsWith(base))
            continue;
        const QByteArrayView rest = name.sliced(base.size());
        bool minuscole = false;
        bool nostro = false;
        if (rest.size() == kTmp.size() - 1 + kCasuali && rest.startsWith(kTmp.sliced(1)))
            nostro = alfanumerico(rest.sliced(kTmp.size() - 1), &minuscole);
        else if (rest.size() == kCasuali)
            // The writers of earlier versions used NAME.XXXXXX. A word in lower case (".backup") is
            // more likely the user's own file than one of those names, which mix cases and digits.
            nostro = alfanumerico(rest, &minuscole) && !minuscole;
        if (!nostro)
            continue;
        const QByteArray full = dir + '/' + name.toByteArray();
        struct stat st
        {
        };
        if (::lstat(full.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid())
            ::unlink(full.constData());
    }
    ::closedir(d);
}

} // namespace

bool mancante(const QString& path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
}

Apertura apriLettura(const QString& path, QFile& file)
{
    Apertura a;
    const QByteArray native = QFile::encodeName(path);
    struct stat st
    {
    };
    if (::stat(native.constData(), &st) != 0) {
        const int code = errno;
        if (code == ENOENT && ::lstat(native.constData(), &st) == 0) {
            a.errore = collegamentoInterrotto();
            return a;
        }
        a.esito = code == ENOENT ? Esito::Mancante : Esito::Errore;
        a.errore = sistema(code);
        return a;
    }
    // Decided before opening: opening a device can have effects of its own.
    if (!S_ISREG(st.st_mode)) {
        a.errore = nonRegolare(st.st_mode);
        return a;
    }
    // Non-blocking, for a FIFO put in the file's place between the look and the open.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        a.esito = code == ENOENT ? Esito::Mancante : Esito::Errore;
        a.errore = sistema(code);
        return a;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        a.errore = nonRegolare(st.st_mode);
        ::close(fd);
        return a;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        a.errore = file.errorString();
        ::close(fd);
        return a;
    }
    a.esito = Esito::Aperto;
    return a;
}

QString destinazione(const QString& path, QString* errore)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st
    {
    };
    if (::lstat(native.constData(), &st) != 0)
        return path; // a new file, or one whose folder the write will find missing
    if (S_ISREG(st.st_mode))
        return path;
    if (S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (!::realpath(native.constData(), resolved)) {
            if (errore)
                *errore = errno == ENOENT ? collegamentoInterrotto() : sistema(errno);
            return {};
        }
        if (::stat(resolved, &st) == 0 && S_ISREG(st.st_mode))
            return QFile::decodeName(resolved);
    }
    if (errore)
        *errore = nonRegolare(st.st_mode);
    return {};
}

QString ErroreScrittura::testo(const QString& impossibile, const QString& nomeFile) const
{
    switch (fase) {
    case Nessuna:
        break;
    case Rifiutato:
        return impossibile + QStringLiteral("\n%1 %2.").arg(nomeFile, perche);
    case Creazione:
        return impossibile;
    case Scrittura:
        return Testi::tr("Errore durante la scrittura del file %1: %2").arg(nomeFile, perche);
    }
    return {};
}

std::optional<mode_t> modoDi(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return st.st_mode & 07777;
}

bool scrivi(const QString& path, QByteArrayView bytes, Sincronizza sincronizza, ErroreScrittura* errore,
            std::optional<mode_t> modo)
{
    QString perche;
    const auto fallito = [&](ErroreScrittura::Fase fase, const QString& why) {
        if (errore)
            *errore = {fase, why};
        return false;
    };
    const QString dove = destinazione(path, &perche);
    if (dove.isEmpty())
        return fallito(ErroreScrittura::Rifiutato, perche);
    const QByteArray target = QFile::encodeName(dove);

    int code = 0;
    QByteArray tmp;
    struct stat st
    {
    };
    if (!modo && ::stat(target.constData(), &st) == 0)
        modo = st.st_mode & 07777;
    const int fd = creaTemporaneo(target, tmp, &code, modo ? (*modo & 0644) : 0644);
    if (fd < 0)
        return fallito(ErroreScrittura::Creazione, sistema(code));
    bool ok = true;
    if (modo && ::fchmod(fd, *modo) != 0) {
        code = errno;
        ok = false;
    }
    ok = ok && tuttoScritto(fd, bytes, &code);
    if (ok && sincronizza == Sincronizza::Si && ::fdatasync(fd) != 0) {
        code = errno;
        ok = false;
    }
    // close() reports what a file system with delayed allocation only learns at the end.
    if (::close(fd) != 0 && ok) {
        code = errno;
        ok = false;
    }
    if (ok && ::rename(tmp.constData(), target.constData()) != 0) {
        code = errno;
        ok = false;
    }
    if (ok)
        return true;
    ::unlink(tmp.constData());
    return fallito(ErroreScrittura::Scrittura, sistema(code ? code : EIO));
}

void rimuoviTemporanei(const QString& path)
{
    const QString dove = destinazione(path);
    if (!dove.isEmpty() && dove != path)
        pulisciCartella(dove);
    pulisciCartella(path);
}

QString conservaCopiaDanneggiata(const QString& path)
{
    QString sorgente = destinazione(path);
    if (sorgente.isEmpty())
        return {};
    QFile in;
    if (!apriLettura(sorgente, in))
        return {};
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return {};
    in.close();

    QString copia = sorgente + QStringLiteral(".damaged");
    for (int i = 1; i <= 1000; ++i) {
        QFile esistente;
        const Apertura a = apriLettura(copia, esistente);
        if (a.esito == Esito::Mancante) {
            if (scrivi(copia, bytes, Sincronizza::Si, nullptr, modoDi(sorgente)))
                return copia;
            // A full disk: a second name for the same bytes costs no space. Weaker than a copy (a
            // program that rewrites the file in place changes both), but this program only ever
            // replaces it by renaming, which leaves the linked bytes as they are.
            if (::link(QFile::encodeName(sorgente).constData(), QFile::encodeName(copia).constData()) == 0)
                return copia;
            return {};
        }
        if (a && esistente.size() == bytes.size() && esistente.readAll() == bytes)
            return copia; // kept already, at an earlier load
        copia = sorgente + QStringLiteral(".damaged.%1").arg(i);
    }
    return {};
}

namespace {

bool stessiByte(const QByteArray& a, const QByteArray& b)
{
    const int fa = ::open(a.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int fb = fa < 0 ? -1 : ::open(b.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    bool uguali = fa >= 0 && fb >= 0;
    QByteArray ba(64 * 1024, Qt::Uninitialized), bb(64 * 1024, Qt::Uninitialized);
    while (uguali) {
        const ssize_t na = ::read(fa, ba.data(), size_t(ba.size()));
        const ssize_t nb = na <= 0 ? na : ::read(fb, bb.data(), size_t(na));
        if (na < 0 || nb != na)
            uguali = false;
        else if (na == 0)
            break;
        else
            uguali = std::memcmp(ba.constData(), bb.constData(), size_t(na)) == 0;
    }
    if (fa >= 0)
        ::close(fa);
    if (fb >= 0)
        ::close(fb);
    return uguali;
}

} // namespace

QString conservaCopiaCollegata(const QString& path)
{
    const QString sorgente = destinazione(path);
    struct stat st
    {
    };
    if (sorgente.isEmpty() || ::stat(QFile::encodeName(sorgente).constData(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return {};
    const QByteArray nativo = QFile::encodeName(sorgente);
    QString copia = sorgente + QStringLiteral(".damaged");
    for (int i = 1; i <= 1000; ++i) {
        const QByteArray c = QFile::encodeName(copia);
        struct stat sc
        {
        };
        if (::lstat(c.constData(), &sc) != 0 && errno == ENOENT) {
            if (::link(nativo.constData(), c.constData()) == 0)
                return copia;
            // A file system without hard links: a copy, as long as it is small enough to hold.
            if (st.st_size <= 64 * 1024 * 1024)
                return conservaCopiaDanneggiata(path);
            return {};
        }
        if (S_ISREG(sc.st_mode) && ((sc.st_dev == st.st_dev && sc.st_ino == st.st_ino) ||
                                    (sc.st_size == st.st_size && stessiByte(nativo, c))))
            return copia; // kept already, at an earlier load
        copia = sorgente + QStringLiteral(".damaged.%1").arg(i);
    }
    return {};
}

} // namespace checkedFile
