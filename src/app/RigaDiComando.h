#pragma once

#include <optional>

// What the program answers on the terminal before it opens any window: --help, and the one line
// that says there is no screen to open one on (Qt would abort instead).
namespace rigaDiComando {

// The exit code when the start ends here (--help answered, no display), nothing otherwise.
std::optional<int> rispostaSenzaFinestre(int argc, char** argv);

// While alive, a fatal message of Qt (its platform plugin that cannot reach the display named by
// DISPLAY) becomes the same one line and exit 1 instead of an abort.
class GuardiaSchermo
{
public:
    GuardiaSchermo();
    ~GuardiaSchermo();
    GuardiaSchermo(const GuardiaSchermo&) = delete;
    GuardiaSchermo& operator=(const GuardiaSchermo&) = delete;
};

} // namespace rigaDiComando
