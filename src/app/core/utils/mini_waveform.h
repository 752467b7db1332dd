#pragma once

#include <QString>

#include <array>

namespace norvel {

// The five bars of a note card's decorative waveform, stable for one note.
namespace MiniWaveform {

// One-at-a-time hash over the UTF-16 code units, kept to 30 bits; never 0.
quint32 hash(const QString &seed);
// The five bar bytes in bar order.
std::array<quint8, 5> bytes(const QString &seed);
// Bar height as a share of the full height: 0.4 .. 1.0.
inline double heightFactor(quint8 byte)
{
    return byte / 255.0 * 0.6 + 0.4;
}

} // namespace MiniWaveform

} // namespace norvel
