#pragma once

#include "records/CSMS.h"

// What the main window, the composition page and the desktop bar ask of the queue page, which
// derives from this (and from CommandHandler for its commands).
class QueuePage
{
public:
    virtual ~QueuePage() = default;
    // The queue's add operation; it always succeeds.
    virtual void AggiungiMessaggio(CSMS& messaggio) = 0;
    // "Invia ora!": a delivery run, unless one is in progress.
    virtual void InviaOra() = 0;
    virtual void aggiornaControlli() = 0;
    // The page's window goes: its files are written.
    virtual void chiudi() = 0;
};
