#include "delivery/DesktopKeyring.h"

// The one function the programs look up in the keyring's module (KeyringModule.cpp): the keyring is
// made here, inside the module, and handed out as the interface the credential store knows.
extern "C" Q_DECL_EXPORT Keyring* brevo_desktop_keyring(long long waitMs)
{
    return new DesktopKeyring(std::chrono::milliseconds(waitMs));
}
