#pragma once

#include "providers/CProviderRef.h"
#include "records/CSMS.h"
#include "records/Cellulare.h"

#include <optional>

// What the main window, the queue page and the desktop bar ask of the composition page, which
// derives from this (and from CommandHandler for its commands).
class CompositionPage
{
public:
    virtual ~CompositionPage() = default;
    // The providers of settings.cfg, in file order; the queue page keeps its own copy.
    virtual ProviderList providers() const = 0;
    // The first selected contact of the phone-book list, if any.
    virtual std::optional<Cellulare> primoContattoSelezionato() const = 0;
    // Whether the provider now selected needs a login (its fields use login or password).
    virtual bool providerRichiedeLogin() const = 0;
    // The preferences changed: split the text again with the new options and length.
    virtual void testoModificato() = 0;
    // Put the data into the controls again.
    virtual void aggiornaControlli() = 0;
    // The provider chosen now, or null; it is replaced when the choice changes, so a user copies it.
    virtual const CProvider* currentProvider() const { return nullptr; }
    // A message of the queue, back into the controls to be edited and queued again.
    virtual void LoadMessage(const CSMS& messaggio) = 0;
};
