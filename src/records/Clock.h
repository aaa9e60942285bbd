#pragma once

#include <QtGlobal>

// Every "now" of the program comes from a Clock, so tests can set the time. Times are 32-bit
// counts of seconds since 1970-01-01 UTC, as the files keep them.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual qint32 now() const = 0;

    // The clock used where no clock is passed (new records take their time from it).
    static const Clock& current();
    static const Clock& system();
    // Replaces the current clock until the returned previous one is put back; for tests.
    static const Clock* install(const Clock* clock);
};

// A clock that stands still until told otherwise.
class FixedClock : public Clock
{
public:
    explicit FixedClock(qint32 t = 0) : m_now(t) {}
    qint32 now() const override { return m_now; }
    void set(qint32 t) { m_now = t; }
    void advance(qint32 seconds) { m_now += seconds; }

private:
    qint32 m_now;
};

// Installs a clock for one scope.
class ScopedClock
{
public:
    explicit ScopedClock(const Clock& clock) : m_previous(Clock::install(&clock)) {}
    ~ScopedClock() { Clock::install(m_previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    const Clock* m_previous;
};
