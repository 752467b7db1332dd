#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace norvel {

// An audio-session interruption reported by native code.
struct AudioInterruption
{
    enum class Kind { began, ended };
    Kind kind = Kind::began;
    bool shouldResume = false; // only for `ended`; false when native code gives none

    static AudioInterruption began() { return {Kind::began, false}; }
    static AudioInterruption ended(bool shouldResume) { return {Kind::ended, shouldResume}; }
    bool operator==(const AudioInterruption &) const = default;
};

// What the audio service asks of native code: media conversion and the audio session's interruptions.
// A call the platform does not offer throws MissingPluginException.
class AudioPlatform
{
public:
    using InterruptionListener = std::function<void(const AudioInterruption &)>;

    virtual ~AudioPlatform() = default;

    // True when the file was written at outputPath.
    [[nodiscard]] virtual QCoro::Task<bool> convertWavToM4a(QString inputPath, QString outputPath) = 0;
    [[nodiscard]] virtual QCoro::Task<bool> segmentM4a(QString inputPath, QString outputPath, double startSec,
                                                       double endSec)
        = 0;

    // Native code reports interruptions to the listener set last; an empty one stops the reports.
    virtual void setInterruptionListener(InterruptionListener listener) = 0;
};

} // namespace norvel
