#pragma once

#include <QLocale>
#include <QStringList>

class QCoreApplication;

// The language of the interface, the same for both programs: the session's (QLocale::system(),
// which reads LANGUAGE, LC_ALL, LC_MESSAGES and LANG itself, generated locales or not), when the
// program has a translation into it; Italian, the language its texts are written in, otherwise.
namespace language {

// The translations built into the program: "en", ... (Italian is the source and never listed).
QStringList tradotte();

// The first of the session's languages that is Italian or among tradotte; Italian when none is.
// Under the C or POSIX locale the session chose no language (LANGUAGE is then ignored, as gettext
// ignores it), so the program stays Italian: scripts and tests that pin LC_ALL=C keep its texts.
QLocale scegli(const QLocale& sistema, const QStringList& tradotte);

// Installs the translators for scegli(QLocale::system(), tradotte()): ours (embedded) and, with
// testiQt, Qt's own texts (file dialogs, edit menus, standard buttons) in the same language, and
// makes it the default locale, so that dates and month names follow the interface too. False when
// Qt's own translation for that language is missing (Debian: qt6-translations-l10n); ours is
// still used. The command line tool leaves Qt's texts alone: the system's error texts it passes
// on (qt_error_string) are what scripts and its users search for, as they always were.
enum class TestiQt
{
    Si,
    No
};
bool installa(QCoreApplication& app, TestiQt testiQt);

} // namespace language
