#pragma once

#include <optional>

namespace norvel {

// A recording's length as read from a file or a cloud document. No recording lasts a negative, infinite
// or NaN time, nor longer than a 64-bit count of seconds: such a length reads as none, so no view rounds
// it into an integer it cannot hold.
inline std::optional<double> usableDurationSeconds(double seconds)
{
    if (!(seconds >= 0 && seconds < 9.2e18))
        return std::nullopt;
    return seconds;
}

} // namespace norvel
