/*
 * Keeps the current clock as an atomic pointer, which starts at the system clock and does not own
 * what it points to.
 */
#include "records/Clock.h"

#include <atomic>
#include <ctime>

namespace {

class SystemClock : public Clock
{
public:
    qint32 now() const override { return static_cast<qint32>(std::time(nullptr)); }
};

const SystemClock g_system;
std::atomic<const Clock*> g_current{&g_system};

} // namespace

const Clock& Clock::system()
{
    return g_system;
}

const Clock& Clock::current()
{
    return *g_current.load(std::memory_order_acquire);
}

const Clock* Clock::install(const Clock* clock)
{
    // Null puts the system clock back.
    return g_current.exchange(clock ? clock : &g_system, std::memory_order_acq_rel);
}
