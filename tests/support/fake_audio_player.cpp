/*
 * Carries out the scripted player calls: each one records what it was asked and emits the signals
 * a real player would.
 */
#include "fake_audio_player.h"

#include <QCoro/QCoroTimer>

#include <stdexcept>

namespace norvel::test {

QCoro::Task<std::optional<qint64>> FakeAudioPlayer::open(QString path)
{
    openedPath = path;
    // The path is kept and the delay taken before the failure check, so even a failing open
    // records its path and takes its time.
    if (openDelayMs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(openDelayMs));
    if (failOpen)
        throw std::runtime_error("cannot open");
    co_return duration;
}

QCoro::Task<void> FakeAudioPlayer::setSpeed(double speed)
{
    if (failSpeed)
        throw std::runtime_error("cannot set speed");
    speeds.append(speed);
    co_return;
}

void FakeAudioPlayer::play()
{
    ++plays;
    playing = true;
    // Each state change reports its new playing flag and false for the second argument.
    Q_EMIT stateChanged(true, false);
}

void FakeAudioPlayer::pause()
{
    ++pauses;
    playing = false;
    Q_EMIT stateChanged(false, false);
}

void FakeAudioPlayer::seek(qint64 positionMs)
{
    seeks.append(positionMs);
    Q_EMIT positionChanged(positionMs);
}

} // namespace norvel::test
