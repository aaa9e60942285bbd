#include "app/TraduzioniQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool caricaTraduzioniQt(QCoreApplication& app)
{
    auto* traduttore = new QTranslator(&app);
    // qt_it loads qtbase_it and the other modules' files beside it.
    if (!traduttore->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qt"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete traduttore;
        return false;
    }
    return QCoreApplication::installTranslator(traduttore);
}
