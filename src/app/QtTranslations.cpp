/*
 * Passes app to language::installa, asking for Qt's own texts too.
 */
#include "app/QtTranslations.h"

#include "shell/Language.h"

bool caricaTraduzioniQt(QCoreApplication& app)
{
    return language::installa(app, language::TestiQt::Si);
}
