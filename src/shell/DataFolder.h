#pragma once

#include <QString>
#include <QStringList>

// Which folder the program works in. A start with no folder of its own (the menu entry passes
// --user-dir, or --dir is absent and the current folder holds none of the program's files) works
// in $XDG_DATA_HOME/brevomatrix, so that a start from a menu or in $HOME never scatters the data
// files where they do not belong; --dir DIR chooses DIR; a terminal start in a folder that holds
// the files keeps working there, as the program always has.
namespace dataFolder {

struct Scelta
{
    QString cartella;
    bool predefinita = false; // the per-user folder, created on demand
    QString errore;           // a fault of the command line, for stderr; the start ends with 2
};

// args: the command line without the program's name, Qt's own options already taken out.
Scelta scegli(const QStringList& args, const QString& corrente, const QString& predefinita);

// $XDG_DATA_HOME/brevomatrix (~/.local/share/brevomatrix when unset).
QString predefinita();

// Whether any of the program's data files is there (a broken link counts: it is the user's).
bool contieneFileProgramma(const QString& cartella);

// Creates the folder and what is missing above it; the folders it creates are the user's only
// (0700). An existing folder is left as it is. False, with the reason, when it cannot be made.
bool prepara(const QString& cartella, QString* errore);

enum class Semina
{
    Copiato,
    GiaPresente, // never overwritten, whatever it holds
    Errore,
};

// Gives a folder without settings.cfg the commented sample, from the first of fonti that can be
// read. The copy is written beside and linked into place, so that a settings.cfg that appears
// meanwhile wins and a failed write leaves nothing behind.
Semina seminaImpostazioni(const QString& cartella, const QStringList& fonti, QString* errore);

// The installed sample (relative to the program, then the configured data folder), then the
// copy built into the program.
QStringList fontiImpostazioni();

} // namespace dataFolder
