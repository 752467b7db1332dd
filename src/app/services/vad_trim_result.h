#pragma once

#include <QList>
#include <QString>

namespace norvel {

// One stretch of speech, in seconds from the start of the untrimmed recording.
struct SpeechSegment
{
    double startSec = 0;
    double endSec = 0;

    bool operator==(const SpeechSegment &) const = default;
    QString toString() const;
};

// The result of silence trimming: the file to use next and where its speech sits on the untrimmed timeline.
struct VadTrimResult
{
    QString audioPath;
    QList<SpeechSegment> segments;
    double speechSeconds = 0;
    bool wasTrimmed = false;

    static VadTrimResult passthrough(const QString &path, double durationSeconds);
    // A time in the trimmed audio mapped back onto the untrimmed recording.
    double trimmedTimeToOriginal(double seconds) const;
};

} // namespace norvel
