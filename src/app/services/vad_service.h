#pragma once

#include "services/vad_trim_result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace norvel {

struct WavLayout;

// Finds speech in 16-bit PCM WAV files with an energy detector on 30-ms frames and writes a speech-only
// copy when enough of the recording is silence.
class VadService
{
public:
    static constexpr double frameMs = 30.0;
    static constexpr double speechThreshold = 0.01;
    static constexpr int hangoverFrames = 27; // ceil(800 / 30)
    static constexpr int marginFrames = 7; // ceil(200 / 30)
    static constexpr double minSilenceToTrim = 0.1;

    // Throws only "VAD: file not found: " + path or the error of opening it; anything else passes through.
    [[nodiscard]] QCoro::Task<VadTrimResult> trimSilence(QString wavPath) const;

    // The speech segments of interleaved 16-bit little-endian PCM.
    static QList<SpeechSegment> detectSpeechSegments(int channels, const QByteArray &pcm, int sampleRate,
                                                     double durationSeconds);
    // Level of one frame: the 8-step square root of the mean square (the threshold is tuned to it).
    static double frameLevel(const char *samples, int count);
    // Writes the kept speech ranges behind a copy of the source's header into the private temporary folder.
    // Throws on a write failure (the partial file is removed).
    static QString writeTrimmedWav(const QString &baseName, int frameBytes, qint64 bytesPerSecond,
                                   const WavLayout &layout, const QList<SpeechSegment> &segments,
                                   const QByteArray &pcm);

private:
    static VadTrimResult trimBlocking(const QString &wavPath);
};

} // namespace norvel
