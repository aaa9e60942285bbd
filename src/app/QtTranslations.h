#pragma once

class QCoreApplication;

// The interface's language (language::scegli: the session's when the program is translated into it,
// Italian otherwise) for our texts and for Qt's own (file dialogs, the edit boxes' context menus,
// standard buttons): an Italian window with English dialogs inside it reads as broken. Dates and
// their names follow the same language. False when Qt's translations for it are not installed
// (Debian: qt6-translations-l10n); Qt's texts then stay English.
bool caricaTraduzioniQt(QCoreApplication& app);
