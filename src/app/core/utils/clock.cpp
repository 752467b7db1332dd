/*
 * Gives the current time in microseconds from the system clock, unless setOverride() installed a
 * function; reset() clears it again. A mutex guards the shared override.
 */
#include "core/utils/clock.h"

#include <chrono>
#include <mutex>

namespace norvel {

namespace {
std::mutex g_mutex;
std::function<qint64()> g_override;
} // namespace

qint64 Clock::nowUs()
{
    {
        std::lock_guard lock(g_mutex);
        // The override runs while the lock is held, so it must not call nowUs() or setOverride()
        // itself.
        if (g_override)
            return g_override();
    }
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

void Clock::setOverride(std::function<qint64()> nowUsFn)
{
    std::lock_guard lock(g_mutex);
    g_override = std::move(nowUsFn);
}

void Clock::reset()
{
    setOverride({});
}

} // namespace norvel
