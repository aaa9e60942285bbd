/*
 * Hands app to lingua::installa, with Qt's own texts requested too.
 */
#include "app/TraduzioniQt.h"

#include "shell/Lingua.h"

bool caricaTraduzioniQt(QCoreApplication& app)
{
    return lingua::installa(app, lingua::TestiQt::Si);
}
