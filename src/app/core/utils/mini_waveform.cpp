/*
 * Derives a note card's waveform from a seed string: the hash is fixed for a given seed, and
 * bytes() cuts it into four byte-sized slices plus a fifth mixed from two shifted copies.
 */
#include "core/utils/mini_waveform.h"

namespace norvel::MiniWaveform {

quint32 hash(const QString &seed)
{
    quint32 h = 0;
    for (const QChar c : seed) {
        h += c.unicode();
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    // With 30 bits kept, the fourth byte (bits 24 to 29) only ranges 0..63.
    h &= 0x3FFFFFFFu;
    // An empty seed leaves h at 0 through every step, so it yields 1 here.
    return h == 0 ? 1 : h;
}

std::array<quint8, 5> bytes(const QString &seed)
{
    const quint32 h = hash(seed);
    return {quint8(h & 0xFF), quint8((h >> 8) & 0xFF), quint8((h >> 16) & 0xFF), quint8((h >> 24) & 0xFF),
            quint8(((h >> 4) ^ (h >> 20)) & 0xFF)};
}

} // namespace norvel::MiniWaveform
