/*
 * Keeps one armed fault per step in a mutex-guarded table, with an atomic flag so that hit() skips
 * the lock until something is armed.
 */
#include "core/utils/write_faults.h"

#include <QMutex>

#include <array>
#include <atomic>
#include <cerrno>

namespace norvel {

namespace {

struct Fault
{
    int error = 0;
    int remaining = 0; // -1: until cleared
};

constexpr int kSteps = 5;

// The note file is written on a worker thread, the recording on the audio thread.
std::atomic<bool> g_armed{false};
QMutex g_mutex;
std::array<Fault, kSteps> g_faults;

void arm(WriteFaults::Step step, int error, int times)
{
    QMutexLocker lock(&g_mutex);
    g_faults[size_t(step)] = {error, times};
    g_armed.store(true);
}

} // namespace

void WriteFaults::failNext(Step step, int error)
{
    arm(step, error, 1);
}

void WriteFaults::failEvery(Step step, int error)
{
    arm(step, error, -1);
}

void WriteFaults::clear()
{
    QMutexLocker lock(&g_mutex);
    g_faults = {};
    g_armed.store(false);
}

bool WriteFaults::hit(Step step)
{
    if (!g_armed.load(std::memory_order_relaxed))
        return false;
    QMutexLocker lock(&g_mutex);
    Fault &f = g_faults[size_t(step)];
    // failNext sets remaining to 1: the first hit sets errno and counts down to 0, and later hits
    // answer false; -1 is never counted down. The flag stays set until clear().
    if (f.remaining == 0)
        return false;
    if (f.remaining > 0)
        --f.remaining;
    errno = f.error;
    return true;
}

} // namespace norvel
