/*
 * Plays local audio files through a QMediaPlayer tied to its own QAudioOutput. Both are children
 * of this object. The constructor forwards position updates and turns playback and end-of-media
 * changes into stateChanged. open polls the player rather than awaiting a single signal.
 */
#include "services/qt_audio_player.h"

#include "services/audio_exceptions.h"

#include <QAudioOutput>
#include <QCoroSignal>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <stdexcept>

namespace norvel {

QtAudioPlayer::QtAudioPlayer(QObject *parent)
    : AudioPlayer(parent), m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::positionChanged, this, &AudioPlayer::positionChanged);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState s) { Q_EMIT stateChanged(s == QMediaPlayer::PlayingState, false); });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia)
            Q_EMIT stateChanged(false, true);
    });
}

QtAudioPlayer::~QtAudioPlayer()
{
    m_player->stop();
}

QCoro::Task<std::optional<qint64>> QtAudioPlayer::open(QString path)
{
    // After each await, this guard shows whether the player was destroyed while suspended. If it
    // was, open yields nullopt without touching members.
    QPointer<QtAudioPlayer> self(this);
    m_player->setSource(QUrl::fromLocalFile(path));
    // Loading finishes with a status change (or an error); a back end may report the duration a moment
    // after the media counts as loaded.
    auto settled = [this] {
        const auto s = m_player->mediaStatus();
        return s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia || s == QMediaPlayer::InvalidMedia
            || m_player->error() != QMediaPlayer::NoError;
    };
    // The deadline bounds the wait at openTimeoutMs. Each 20 ms local timer keeps the event loop
    // running so the player's status changes can arrive meanwhile.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(openTimeoutMs);
    while (self && !settled() && deadline.isActive()) {
        QTimer tick;
        tick.setSingleShot(true);
        tick.start(20);
        co_await qCoro(&tick, &QTimer::timeout);
    }
    if (!self)
        co_return std::nullopt;
    // A source that has not settled by the deadline also counts as a failure. When the player
    // gives no error string, the message falls back to a generic one.
    if (m_player->error() != QMediaPlayer::NoError || m_player->mediaStatus() == QMediaPlayer::InvalidMedia
        || !settled())
        throw AudioFileException(m_player->errorString().isEmpty() ? std::string("cannot open audio file")
                                                                   : m_player->errorString().toStdString());
    // This waits up to 25 ticks of 20 ms, about half a second, for a late duration. A duration
    // still zero or less after that gives nullopt rather than an error.
    for (int i = 0; i < 25 && self && m_player->duration() <= 0; ++i) {
        QTimer tick;
        tick.setSingleShot(true);
        tick.start(20);
        co_await qCoro(&tick, &QTimer::timeout);
    }
    if (!self || m_player->duration() <= 0)
        co_return std::nullopt;
    co_return m_player->duration();
}

QCoro::Task<void> QtAudioPlayer::setSpeed(double speed)
{
    m_player->setPlaybackRate(speed);
    co_return;
}

void QtAudioPlayer::play()
{
    m_player->play();
}

void QtAudioPlayer::pause()
{
    m_player->pause();
}

void QtAudioPlayer::seek(qint64 positionMs)
{
    m_player->setPosition(positionMs);
}

} // namespace norvel
