#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace norvel {

// Plays one local audio file: open, speed, play, pause, seek, and streams of position and state.
class AudioPlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioPlayer() override = default;

    // The file's duration in milliseconds, or none when the player reports none. Throws when the file
    // cannot be opened.
    [[nodiscard]] virtual QCoro::Task<std::optional<qint64>> open(QString path) = 0;
    // Throws when the speed cannot be set.
    [[nodiscard]] virtual QCoro::Task<void> setSpeed(double speed) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(qint64 positionMs) = 0;

Q_SIGNALS:
    void positionChanged(qint64 positionMs);
    // `completed`: playback reached the end of the file.
    void stateChanged(bool playing, bool completed);
};

} // namespace norvel
