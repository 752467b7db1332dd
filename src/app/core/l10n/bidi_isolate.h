#pragma once

#include <QString>

namespace norvel {

// A number, duration or count set into a translated sentence, as one run of its own direction
// (first-strong isolate, U+2068 … U+2069): in a right-to-left sentence "14m 49s" stays whole and in
// its own order instead of being split across both ends.
inline QString bidiIsolate(const QString &value)
{
    return QChar(0x2068) + value + QChar(0x2069);
}

} // namespace norvel
