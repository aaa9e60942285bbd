#pragma once

class QCoreApplication;

// Qt's own texts (file dialogs, the edit boxes' context menus, standard buttons) in the language
// of the program's interface, Italian, whatever the desktop's language: an Italian window with
// English dialogs inside it reads as broken. Dates and their names follow the same language. False when Qt's
// Italian translations are not installed (Debian: qt6-translations-l10n); the texts then stay English.
bool caricaTraduzioniQt(QCoreApplication& app);
