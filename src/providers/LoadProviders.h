#pragma once

#include "providers/CProviderRef.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;
class Prompter;

struct LoadedProviders
{
    ProviderList providers;     // file order
    QList<QByteArray> subjects; // file order
    // false when nothing could be read at all: the file is missing or unreadable, or its version
    // is newer than ours. A file that stops at a faulty line still keeps what came before.
    bool readable = true;
};

// Reads settings.cfg from bytes. Every problem is reported through the prompter with the texts
// the user knows; what was built up to a fatal line is returned.
LoadedProviders LoadProviders(QIODevice& in, Prompter& prompter);
LoadedProviders LoadProviders(const QByteArray& bytes, Prompter& prompter);
// Opens the file (e.g. "settings.cfg" in the current directory); a missing file is reported as
// "<name> non trovato.", with the file's name without its folder.
LoadedProviders LoadProvidersFile(const QString& fileName, Prompter& prompter);
