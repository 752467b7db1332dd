#pragma once

#include <QtGlobal>

#include <functional>

namespace norvel {

// The program's notion of "now". Tests replace it so rules about hours or days run instantly.
class Clock
{
public:
    static qint64 nowUs(); // microseconds since the epoch, UTC
    static qint64 nowMs() { return nowUs() / 1000; }
    static void setOverride(std::function<qint64()> nowUsFn);
    static void reset();
};

} // namespace norvel
