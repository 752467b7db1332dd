/*
 * Formats speech segments for logs and maps trimmed times back onto the untrimmed timeline; a
 * passthrough holds one segment covering the whole file.
 */
#include "services/vad_trim_result.h"

namespace norvel {

QString SpeechSegment::toString() const
{
    return "SpeechSegment(" + QString::number(startSec) + ".." + QString::number(endSec) + ", "
        + QString::number(endSec - startSec, 'f', 2) + "s)";
}

VadTrimResult VadTrimResult::passthrough(const QString &path, double durationSeconds)
{
    return VadTrimResult{path, {SpeechSegment{0, durationSeconds}}, durationSeconds, false};
}

double VadTrimResult::trimmedTimeToOriginal(double t) const
{
    if (!wasTrimmed || segments.isEmpty())
        return t;
    // Segments are laid end to end. With 2..5 and 10..14, trimmed time 4 lies past the first 3 s
    // and maps to 11.
    double trimmedStart = 0;
    for (const auto &s : segments) {
        const double len = s.endSec - s.startSec;
        if (trimmedStart + len >= t)
            return s.startSec + (t - trimmedStart);
        trimmedStart += len;
    }
    return segments.last().endSec;
}

} // namespace norvel
