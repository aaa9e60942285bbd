#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <optional>
#include <sys/types.h>

// How every data file of the program is opened and written.
//
// A data file is a regular file, or a symbolic link to one: the link is followed and the file it
// names is read and replaced, so a user who keeps the phone book elsewhere through a link keeps it
// there. Anything else (a device, a FIFO, a directory, a link to one of those) is refused with a
// sentence for the user, and no open ever waits: a FIFO opened for reading would block until a
// writer came.
//
// A write goes whole to a temporary file beside the target; every write, the flush when asked and
// the close are checked, and only then is it renamed over the target. Any failure removes the
// temporary file and leaves the target exactly as it was. (The buffered writers of the toolkit
// report success after a final flush that failed on a full disk, and then rename a cut file over
// the good one.)
namespace checkedFile {

enum class Esito
{
    Aperto,
    Mancante, // no file by that name: for a data file, an empty one
    Errore,   // it exists but cannot be read: never to be taken as empty
};

struct Apertura
{
    Esito esito = Esito::Errore;
    QString errore; // the reason, for the user: the system's sentence or ours
    explicit operator bool() const { return esito == Esito::Aperto; }
};

// Whether there is nothing at all by that name (not even a broken link): the one case a data
// file counts as empty.
bool mancante(const QString& path);

// Opens path for reading into file (left closed unless the answer is Aperto).
Apertura apriLettura(const QString& path, QFile& file);

// The file a write of path replaces: path itself, or the end of its chain of symbolic links.
// Empty with errore set when path names something that is not a regular file (or a link to a
// missing one, whose target a write would have to invent).
QString destinazione(const QString& path, QString* errore = nullptr);

enum class Sincronizza
{
    No, // the system keeps it: a kill loses nothing, only a power cut might
    Si, // on the disk before the rename: the files written at exit
};

struct ErroreScrittura
{
    enum Fase
    {
        Nessuna,
        Rifiutato, // the name is not a regular file (or a link to one)
        Creazione, // no file could be made beside it (folder missing, read-only, no inodes)
        Scrittura, // writing, flushing, closing or renaming failed (disk full, I/O error)
    };
    Fase fase = Nessuna;
    QString perche; // the system's sentence, or ours for a refusal

    // The box for the user: impossibile is the sentence for a file that cannot be created, which
    // is all the user needs then; the other failures say why, naming the file.
    QString testo(const QString& impossibile, const QString& nomeFile) const;
};

// Writes bytes as the new contents of path. Keeps the permissions of the file it replaces (0644
// less the umask for a new one), or gives it modo: a file that belongs to another (a journal, a
// copy) is as private as that one. False with the reason when anything failed; the old file is
// then untouched.
bool scrivi(const QString& path, QByteArrayView bytes, Sincronizza sincronizza,
            ErroreScrittura* errore = nullptr, std::optional<mode_t> modo = std::nullopt);

// The permission bits of the file path names (through links), if there is one.
std::optional<mode_t> modoDi(const QString& path);

// Removes what a killed writer left beside path: temporary files named after it.
void rimuoviTemporanei(const QString& path);

// Keeps a damaged file's bytes beside it as NAME.damaged (NAME.damaged.1, … when taken), unless
// one of those already holds the same bytes; answers the copy's path, or an empty string when no
// copy could be kept. On a full disk the copy is a hard link, which costs no space: the writer above
// never changes a file in place, so the linked bytes stay as they were.
QString conservaCopiaDanneggiata(const QString& path);

// The same for a file that may be huge (a journal): the copy is a second name for its bytes, which
// costs neither space nor memory, and an earlier copy is recognised without reading either whole.
// The caller never writes the file in place again: it is replaced, or removed.
QString conservaCopiaCollegata(const QString& path);

} // namespace checkedFile
