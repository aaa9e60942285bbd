#pragma once

#include <QString>

// Our own modules, which the programs open when a command first needs what is in them rather
// than at every start: each brings libraries (QtKeychain and D-Bus, QtNetwork) that only a few
// commands use, and that the loader would otherwise map and relocate for all of them.
namespace runtimeModule {

// Where the module NAME ("brevomatrix-keyring.so") is, seen from the program's folder: lib/brevomatrix
// beside bin as installed, and the same relative path in the build tree.
QString path(const QString& name);

// The function SYMBOL of the module FILE (a path; a bare name is looked for as the loader looks for
// libraries), opened at the first call for that file, once, whatever the thread, and never closed.
// Nothing, and why in WHY, when the module cannot be loaded or lacks the function.
void* function(const QString& file, const char* symbol, QString* why);

template <typename F>
F* function(const QString& file, const char* symbol, QString* why)
{
    return reinterpret_cast<F*>(function(file, symbol, why));
}

} // namespace runtimeModule
