#include "app/TraduzioniQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool caricaTraduzioniQt(QCoreApplication& app)
{
    // Month and day names, the date pickers' formats and their calendars follow the interface too;
    // an Italian window showing "December" beside "Elimina" reads as broken just the same.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    auto* traduttore = new QTranslator(&app);
    // qt_it loads qtbase_it and the other modules' files beside it.
    if (!traduttore->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qt"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete traduttore;
        return false;
    }
    return QCoreApplication::installTranslator(traduttore);
}
