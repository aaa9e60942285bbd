#pragma once

#include <QString>

// The dial-up line a run may hang up at its end: the program's adapter to the system's
// connection manager, replaced by a fake in tests.
class DialUpLine
{
public:
    enum class Esito
    {
        NonRaggiungibile, // the connection manager does not answer at all
        SenzaServizio,    // it answers but cannot list or hang up connections
        Fatto,            // listed; hung up the first dial-up connection, if there was one
    };

    virtual ~DialUpLine() = default;
    // Whether the manager can be reached ("the library loads").
    virtual bool disponibile() = 0;
    // Hangs up the first active dial-up connection (mobile, PPPoE, Bluetooth).
    virtual Esito riaggancia() = 0;
    // Whether an answer may take a while (a system service): callers then ask off the UI thread.
    virtual bool attende() const { return false; }
};
