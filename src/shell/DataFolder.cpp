/*
 * Chooses the folder to work in, creates it when needed and puts a first settings.cfg there.
 * scegli only decides and changes nothing on disk; prepara creates the folder, which must exist
 * before seminaImpostazioni can write its temporary file in it. Whether a name is taken is tested
 * by one helper that does not follow links. Failures come back as text, in Scelta or through
 * errore, which must not be null.
 */
#include "shell/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace dataFolder {

namespace {

// Nothing at all by that name, not even a broken link.
bool assente(const QString& path)
{
    struct stat st;
    // Only ENOENT means absent. Any other failure, such as a parent that may not be searched,
    // counts as present, so nothing is created on a guess.
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
}

// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(CartellaDati)
};

} // namespace

// A --dir wins over --user-dir in whatever order they come, and the last of several --dir counts.
// An empty name is treated as no --dir at all; unknown arguments are passed over.
Scelta scegli(const QStringList& args, const QString& corrente, const QString& predefinitaUtente)
{
    Scelta s;
    bool menu = false;
    QString dir;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--user-dir")) {
            menu = true;
        } else if (args[i] == QLatin1String("--dir")) {
            if (i + 1 >= args.size()) {
                s.errore = Testi::tr("--dir vuole il nome di una cartella");
                return s;
            }
            // Takes the next argument whatever it looks like: in "--dir --user-dir" the second
            // word is a folder name.
            dir = args[++i];
        }
    }
    if (!dir.isEmpty()) {
        // A folder named by the user must already exist; only the per-user one is marked for
        // creation on demand.
        if (!QFileInfo(dir).isDir()) {
            s.errore = Testi::tr("cartella inesistente: %1").arg(dir);
            return s;
        }
        // Made absolute so that it still holds if the current folder changes later.
        s.cartella = QFileInfo(dir).absoluteFilePath();
        return s;
    }
    if (!menu && contieneFileProgramma(corrente)) {
        s.cartella = corrente;
        return s;
    }
    s.cartella = predefinitaUtente;
    s.predefinita = true;
    return s;
}

QString predefinita()
{
    // GenericDataLocation's first entry is $XDG_DATA_HOME, or ~/.local/share when it is unset or
    // not absolute, as the XDG rules say.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("brevomatrix"));
}

// One of the names is enough, and only the name counts: an empty file will do.
bool contieneFileProgramma(const QString& cartella)
{
    const QDir d(cartella);
    for (const char* nome :
         {"Rubrica.dat", "codaSMS.dat", "sentSMS.dat", "codaSMS.journal", "settings.cfg"}) {
        if (!assente(d.filePath(QString::fromLatin1(nome))))
            return true;
    }
    return false;
}

bool prepara(const QString& cartella, QString* errore)
{
    // Cleaned of ".." and a trailing slash, so that each path() below climbs exactly one real
    // level.
    const QString assoluta = QDir::cleanPath(QFileInfo(cartella).absoluteFilePath());
    QStringList daCreare;
    // Climbs until something exists, putting each missing folder in front. If ~/.local/share is
    // missing under an existing ~/.local, the list is share, then share/brevomatrix: parents come
    // first, as mkdir needs.
    for (QString p = assoluta; !p.isEmpty() && assente(p); p = QFileInfo(p).path()) {
        daCreare.prepend(p);
        // The root is its own parent; without this stop the loop would not end.
        if (p == QFileInfo(p).path())
            break;
    }
    for (const QString& p : daCreare) {
        // EEXIST is accepted because another process may have created the folder since the check.
        // Whether it really is a folder is settled below.
        if (::mkdir(QFile::encodeName(p).constData(), 0700) != 0 && errno != EEXIST) {
            *errore = QStringLiteral("%1: %2").arg(p, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    if (!QFileInfo(assoluta).isDir()) {
        *errore = Testi::tr("%1: non è una cartella").arg(assoluta);
        return false;
    }
    return true;
}

Semina seminaImpostazioni(const QString& cartella, const QStringList& fonti, QString* errore)
{
    const QString destinazione = QDir(cartella).filePath(QStringLiteral("settings.cfg"));
    // Only spares the work when the file is there; the link() at the end is what decides.
    if (!assente(destinazione))
        return Semina::GiaPresente;
    QByteArray contenuto;
    bool letto = false;
    for (const QString& f : fonti) {
        QFile sorgente(f);
        if (sorgente.open(QIODevice::ReadOnly)) {
            contenuto = sorgente.readAll();
            // A source that opens but fails while being read is passed over for the next one. An
            // empty file counts as read.
            letto = sorgente.error() == QFileDevice::NoError;
            if (letto)
                break;
        }
    }
    if (!letto) {
        *errore = Testi::tr("nessun esempio di settings.cfg leggibile");
        return Semina::Errore;
    }
    // In the same folder because a hard link cannot cross file systems. The temporary name is
    // removed when temp is destroyed, on failure and success alike; after link() the contents live
    // on under the final name.
    QTemporaryFile temp(QDir(cartella).filePath(QStringLiteral("settings.cfg.tmp.XXXXXX")));
    if (!temp.open()) {
        *errore = QStringLiteral("%1: %2").arg(cartella, temp.errorString());
        return Semina::Errore;
    }
    // flush() hands Qt's buffer to the system before fsync() sends it to disk, so settings.cfg
    // never appears with only part of its contents.
    const bool scritto =
        temp.write(contenuto) == contenuto.size() && temp.flush() && ::fsync(temp.handle()) == 0;
    if (!scritto) {
        *errore = QStringLiteral("%1: %2").arg(destinazione, temp.errorString());
        return Semina::Errore;
    }
    temp.close();
    // link() never replaces: the one way to put a file in place only if there is none.
    if (::link(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(destinazione).constData()) !=
        0) {
        // Someone created the file after the first check; theirs stays.
        if (errno == EEXIST)
            return Semina::GiaPresente;
        *errore = QStringLiteral("%1: %2").arg(destinazione, QString::fromLocal8Bit(std::strerror(errno)));
        return Semina::Errore;
    }
    return Semina::Copiato;
}

QStringList fontiImpostazioni()
{
    QStringList fonti;
    // Relative first, so that an installed tree that was moved (or unpacked into a DESTDIR) seeds
    // its own copy.
    const QString accanto =
        QDir(QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral(BREVO_DATADIR_DA_BINDIR "/brevomatrix/settings.cfg"));
    fonti << QDir::cleanPath(accanto);
    fonti << QStringLiteral(BREVO_INSTALL_FULL_DATADIR "/brevomatrix/settings.cfg");
    fonti << QStringLiteral(":/esempio/settings.cfg");
    return fonti;
}

} // namespace dataFolder
