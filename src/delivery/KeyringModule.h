#pragma once

#include "providers/Keyring.h"

#include <QString>

#include <chrono>
#include <memory>

// The desktop's keyring is the one user of QtKeychain, and through it of QtDBus, libdbus, systemd
// and gcrypt. So DesktopKeyring is built into a module of its own (records/RuntimeModule.h), which
// the programs open when they first want a stored password.
namespace keyringModule {

inline const QString kName = QStringLiteral("brevomatrix-keyring.so");

// The session's keyring, from the module beside the program. When the module cannot be loaded, a
// keyring that is not available and says why: the credential store then keeps the passwords
// sealed, as it does without a keyring.
std::unique_ptr<Keyring> open(std::chrono::milliseconds wait);
// The same from the module FILE: for whoever must see what a missing one does.
std::unique_ptr<Keyring> open(const QString& file, std::chrono::milliseconds wait);

} // namespace keyringModule
