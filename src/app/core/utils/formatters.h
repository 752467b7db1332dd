#pragma once

#include <QString>

namespace norvel {

// A length to the nearest whole second, halves away from zero: how every duration shown is rounded, so
// the player and the duration chip of one recording agree. 0 for a value that is not finite; limited to
// what a qint64 holds.
qint64 wholeSeconds(double seconds);
// "45s", "3m 12s", "1h 5m".
QString formatBufferDuration(qint64 seconds);
// Playback position as minutes and two-digit seconds ("1:01"); "0:00" for a value that is not finite.
QString formatAudioTime(double seconds);
// "1023 B", "1.5 KB", "2048.0 MB"; tenths rounded half up in integers.
QString formatFileSize(qint64 bytes);

// At most maxUnits UTF-16 code units of text, one fewer where the cut would split a surrogate pair
// (half a character cannot be encoded and shows as garbage).
QString textPrefix(const QString &text, qsizetype maxUnits);

} // namespace norvel
