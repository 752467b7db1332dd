/*
 * Declares an AudioPlayer that keeps one QMediaPlayer and one QAudioOutput, both forward-declared
 * here so includers need no multimedia headers; open and setSpeed are awaitable coroutines, while
 * play, pause and seek return at once.
 */
#pragma once

#include "services/audio_player.h"

class QAudioOutput;
class QMediaPlayer;

namespace norvel {

// AudioPlayer over QMediaPlayer and QAudioOutput; disposing it stops the sound.
class QtAudioPlayer final : public AudioPlayer
{
    Q_OBJECT
public:
    explicit QtAudioPlayer(QObject *parent = nullptr);
    ~QtAudioPlayer() override;

    [[nodiscard]] QCoro::Task<std::optional<qint64>> open(QString path) override;
    [[nodiscard]] QCoro::Task<void> setSpeed(double speed) override;
    void play() override;
    void pause() override;
    void seek(qint64 positionMs) override;

    static constexpr int openTimeoutMs = 10000;

private:
    QMediaPlayer *m_player;
    QAudioOutput *m_output;
};

} // namespace norvel
