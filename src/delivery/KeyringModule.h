#pragma once

#include "providers/Keyring.h"

#include <QString>

#include <chrono>
#include <memory>

// The desktop's keyring is the one user of QtKeychain, and through it of QtDBus, libdbus, systemd and
// gcrypt: together most of what the start of a command still paid for after its own work. So
// DesktopKeyring is built as a module of its own, and the programs open it when they first want a
// stored password, not at every start.
namespace keyringModule {

// The module's file, beside the program as it is installed (lib/brevomatrix next to bin), also in
// the build tree, where the programs find it the same way.
QString path();

// The session's keyring from the module, which is loaded by the first call, once, on whatever
// thread. When the module cannot be loaded, a keyring that is not available and says why: the
// credential store then keeps the passwords sealed, as it does without a keyring.
std::unique_ptr<Keyring> open(std::chrono::milliseconds wait);
// The same from a module of another file: for whoever must see what a missing one does.
std::unique_ptr<Keyring> open(const QString& file, std::chrono::milliseconds wait);

} // namespace keyringModule
