#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QSlider;
class QStackedLayout;
class QToolButton;

namespace norvel {

class AudioPlayer;

// Plays a note's recording: play/pause, position, seek slider, duration and the shared speed setting.
// Playback that reaches the end returns to the start, paused. The owner calls refresh() when the speed
// setting or the UI language changes.
class AudioPlayerBar : public QWidget
{
    Q_OBJECT
public:
    // What the bar plays with: a new player, and the shared speed setting.
    struct Playback
    {
        std::function<std::unique_ptr<AudioPlayer>()> makePlayer;
        std::function<double()> speed;
        // Moves the setting to the next speed.
        std::function<QCoro::Task<void>()> cycleSpeed;
    };

    AudioPlayerBar(Playback playback, QString path, QWidget *parent = nullptr);
    ~AudioPlayerBar() override;

    // "1x", "1.25x", "1.5x", "2x".
    static QString speedLabel(double speed);

    QString path() const { return m_path; }
    bool isLoading() const { return m_loading; }
    bool hasError() const { return m_error; }
    bool isPlaying() const { return m_playing; }
    qint64 durationMs() const { return m_durationMs; }
    qint64 positionMs() const { return m_positionMs; }

    QToolButton *playButton() const { return m_play; }
    QToolButton *speedButton() const { return m_speed; }
    QSlider *slider() const { return m_slider; }
    QLabel *positionLabel() const { return m_position; }
    QLabel *durationLabel() const { return m_duration; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *statusIcon() const { return m_statusIcon; }

    void togglePlay();
    void seek(double ms);
    [[nodiscard]] QCoro::Task<void> cycleSpeed();
    void refresh();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    [[nodiscard]] QCoro::Task<void> init();

    Playback m_playback;
    QString m_path;
    std::unique_ptr<AudioPlayer> m_player;
    bool m_loading = true;
    bool m_error = false;
    bool m_playing = false;
    qint64 m_durationMs = 0;
    qint64 m_positionMs = 0;

    QStackedLayout *m_stack = nullptr;
    QWidget *m_statusRow = nullptr;
    QLabel *m_statusIcon = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_playerRow = nullptr;
    QToolButton *m_play = nullptr;
    QLabel *m_position = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_duration = nullptr;
    QToolButton *m_speed = nullptr;
};

} // namespace norvel
