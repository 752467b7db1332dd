#pragma once

#include "services/audio_player.h"

#include <QList>

#include <optional>

namespace norvel::test {

// A player that plays nothing: opening answers the scripted duration (or fails), and every call is
// recorded. Tests drive position and state through the signals.
class FakeAudioPlayer : public AudioPlayer
{
    Q_OBJECT
public:
    QCoro::Task<std::optional<qint64>> open(QString path) override;
    QCoro::Task<void> setSpeed(double speed) override;
    void play() override;
    void pause() override;
    void seek(qint64 positionMs) override;

    std::optional<qint64> duration = 2000;
    int openDelayMs = 0; // how long opening takes
    bool failOpen = false;
    bool failSpeed = false;

    QString openedPath;
    QList<double> speeds;
    QList<qint64> seeks;
    int plays = 0;
    int pauses = 0;
    bool playing = false;
};

} // namespace norvel::test
