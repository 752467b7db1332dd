#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace norvel {

// Turns any audio file FFmpeg reads (an M4A recording above all) into the 16 kHz mono 16-bit WAV the
// on-device speech model needs.
class AudioDecoder
{
public:
    // Writes the WAV at wavPath, which must not exist yet. Throws AudioFileException with the reason.
    static void decodeToWav16kMono(const QString &inputPath, const QString &wavPath);
    // The same on a worker thread, so a long recording does not hold up the interface.
    [[nodiscard]] static QCoro::Task<void> decodeToWav16kMonoAsync(QString inputPath, QString wavPath);
};

} // namespace norvel
