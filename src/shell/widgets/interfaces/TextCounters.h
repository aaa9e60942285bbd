#pragma once

#include <QtGlobal>

// The five numbers the status bar shows about the text being written, in the order of its panes.
// The composition page keeps them up to date; the main window shows them when asked.
struct TextCounters
{
    qint32 maxCaratteri = 120;
    qint32 numMessaggi = 1;
    qint32 caratteriImmessi = 0;
    qint32 posizioneCursore = 0;
    qint32 caratteriSelezionati = 0;
};
