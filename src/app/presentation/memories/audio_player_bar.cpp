/*
 * Plays a note's recording in a bar that switches, through a stacked layout, between a status row
 * and the player row. The status row shows a spinner while loading, or an error icon and text on
 * failure. The constructor builds both rows and starts init. init makes a player through Playback,
 * opens the file, applies the shared speed, and only then connects the position and state signals
 * and clears m_loading. togglePlay and seek do nothing until then. refresh rebuilds every widget's
 * text, icon and style from the flags and positions, and runs after each change and on every theme
 * change. The coroutines hold a QPointer because the bar can be destroyed while they wait.
 */
#include "presentation/memories/audio_player_bar.h"

#include "core/l10n/app_locale_notifier.h"
#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/formatters.h"
#include "core/utils/unawaited.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/busy_spinner.h"
#include "services/audio_player.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSlider>
#include <QStackedLayout>
#include <QToolButton>

namespace norvel {

namespace {

// The position counts whole seconds played; the length is rounded as the note's duration chip rounds
// it, so a recording of 42.6 s reads 0:43 in both.
QString positionText(qint64 ms)
{
    // ms / 1000 is integer division, so 42 600 ms counts as 42 seconds.
    return formatAudioTime(double(ms / 1000));
}
QString lengthText(qint64 ms)
{
    // The division here is in floating point, so the fraction of a second still reaches
    // wholeSeconds.
    return formatAudioTime(double(wholeSeconds(double(ms) / 1000.0)));
}

// Returns a copy of the given font with the pixel size and weight changed.
QFont figures(QFont f, int px, int weight)
{
    f.setPixelSize(px);
    f.setWeight(QFont::Weight(weight));
    // The default font's digits are tabular; Qt here has no call to ask for them by feature.
    return f;
}

} // namespace

AudioPlayerBar::AudioPlayerBar(Playback playback, QString path, QWidget *parent)
    : QWidget(parent), m_playback(std::move(playback)), m_path(std::move(path))
{
    setObjectName(QStringLiteral("AudioPlayerBar"));
    // The status row is added first. The refresh at the end of the constructor keeps it showing,
    // because m_loading starts true.
    m_stack = new QStackedLayout(this);

    m_statusRow = new QWidget(this);
    auto *sl = new QHBoxLayout(m_statusRow);
    sl->setContentsMargins(12, 10, 12, 10);
    m_statusIcon = new QLabel(m_statusRow);
    m_status = new QLabel(m_statusRow);
    m_status->setTextFormat(Qt::PlainText);
    sl->addWidget(m_statusIcon);
    sl->addWidget(m_status, 1);
    m_stack->addWidget(m_statusRow);

    m_playerRow = new QWidget(this);
    auto *pl = new QHBoxLayout(m_playerRow);
    pl->setContentsMargins(10, 8, 12, 8);
    pl->setSpacing(10);
    m_play = new QToolButton(m_playerRow);
    m_play->setObjectName(QStringLiteral("audioPlay"));
    m_play->setFixedSize(36, 36);
    m_play->setCursor(Qt::PointingHandCursor);
    m_play->setAutoRaise(true);
    connect(m_play, &QToolButton::clicked, this, &AudioPlayerBar::togglePlay);
    m_position = new QLabel(m_playerRow);
    m_position->setObjectName(QStringLiteral("audioPosition"));
    m_slider = new QSlider(Qt::Horizontal, m_playerRow);
    m_slider->setObjectName(QStringLiteral("audioSlider"));
    // Every change the user makes seeks; refresh() moves the slider with its signals blocked.
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) { seek(v); });
    m_duration = new QLabel(m_playerRow);
    m_duration->setObjectName(QStringLiteral("audioDuration"));
    m_speed = new QToolButton(m_playerRow);
    m_speed->setObjectName(QStringLiteral("audioSpeed"));
    m_speed->setAutoRaise(true);
    m_speed->setCursor(Qt::PointingHandCursor);
    // The speed change runs as a coroutine that is handed to unawaited rather than awaited, so the
    // click handler returns at once.
    connect(m_speed, &QToolButton::clicked, this, [this] { unawaited(cycleSpeed()); });
    pl->addWidget(m_play);
    pl->addWidget(m_position);
    pl->addWidget(m_slider, 1);
    pl->addWidget(m_duration);
    pl->addWidget(m_speed);
    m_stack->addWidget(m_playerRow);

    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &AudioPlayerBar::refresh);
    refresh();
    // init starts after the first refresh, so the loading spinner is already up while the file
    // opens.
    unawaited(init());
}

AudioPlayerBar::~AudioPlayerBar()
{
    // The player goes before the widgets its signals would touch; disposing it stops the sound.
    if (m_player)
        m_player->disconnect(this);
    m_player.reset();
}

QString AudioPlayerBar::speedLabel(double speed)
{
    // 'g' with 6 significant digits drops trailing zeros: 1.25 gives "1.25x" and 2.0 gives "2x".
    return QString::number(speed, 'g', 6) + QLatin1Char('x');
}

QCoro::Task<void> AudioPlayerBar::init()
{
    // self becomes null if the bar is destroyed during an await, so the code checks it each time
    // it resumes before touching any member.
    QPointer<AudioPlayerBar> self(this);
    m_player = m_playback.makePlayer();
    AudioPlayer *player = m_player.get();
    std::optional<qint64> duration;
    try {
        QString path = m_path;
        duration = co_await player->open(path);
        if (!self)
            co_return;
        const double speed = m_playback.speed();
        co_await player->setSpeed(speed);
    } catch (const std::exception &) {
        if (self) {
            m_error = true;
            refresh();
        }
        co_return;
    }
    if (!self)
        co_return;
    // A file that opens without a duration still plays; the slider then has no length.
    m_durationMs = duration.value_or(0);
    m_loading = false;
    connect(player, &AudioPlayer::positionChanged, this, [this](qint64 ms) {
        m_positionMs = ms;
        refresh();
    });
    connect(player, &AudioPlayer::stateChanged, this, [this](bool playing, bool completed) {
        m_playing = playing;
        refresh();
        // On completion, the bar rewinds to the start, pauses, and shows position 0 with the play
        // icon.
        if (completed && m_player) {
            m_player->seek(0);
            m_player->pause();
            m_playing = false;
            m_positionMs = 0;
            refresh();
        }
    });
    refresh();
}

void AudioPlayerBar::togglePlay()
{
    // Before init finishes, or after it fails, clicks do nothing.
    if (!m_player || m_loading || m_error)
        return;
    if (m_playing)
        m_player->pause();
    else
        m_player->play();
}

void AudioPlayerBar::seek(double ms)
{
    if (m_player && !m_loading && !m_error)
        m_player->seek(qint64(ms));
}

QCoro::Task<void> AudioPlayerBar::cycleSpeed()
{
    QPointer<AudioPlayerBar> self(this);
    auto cycling = m_playback.cycleSpeed();
    // The shared setting moves first, then the player is given the new value read back from it. A
    // failure in setSpeed is swallowed, so the label can show a speed the player did not take.
    co_await std::move(cycling);
    if (!self || !m_player)
        co_return;
    try {
        const double value = m_playback.speed();
        co_await m_player->setSpeed(value);
    } catch (const std::exception &) { }
}

void AudioPlayerBar::refresh()
{
    const EchoColors &c = colors();
    const QColor accent = QColor::fromRgba(AppColors::secondary);
    // Loading and error share the status row; an error wins over loading.
    if (m_error || m_loading) {
        m_stack->setCurrentWidget(m_statusRow);
        IconSpinner *spinner = IconSpinner::of(m_statusIcon, 16, c.textMuted);
        if (m_error) {
            spinner->stop();
            m_statusIcon->setPixmap(AppIcons::pixmap(QStringLiteral("error"), QColor::fromRgba(AppColors::error), 18));
        } else {
            spinner->start();
        }
        m_status->setText(AppTr::t(m_error ? QStringLiteral("audioNotAvailable") : QStringLiteral("loadingAudio")));
        m_status->setStyleSheet(QStringLiteral("color: %1;").arg(c.textSecondary.name()));
        update();
        return;
    }
    m_stack->setCurrentWidget(m_playerRow);
    IconSpinner::of(m_statusIcon, 16, c.textMuted)->stop();
    m_play->setIcon(AppIcons::icon(m_playing ? QStringLiteral("pause") : QStringLiteral("play"), accent, 18));
    m_play->setIconSize(QSize(18, 18));
    m_play->setAccessibleName(AppTr::t(m_playing ? QStringLiteral("a11yPauseAudio") : QStringLiteral("a11yPlayAudio")));
    // While playing, the button's gradient uses the stronger values 64 and 51 instead of 38 and
    // 26.
    const int a1 = m_playing ? 64 : 38, a2 = m_playing ? 51 : 26;
    m_play->setStyleSheet(
        QStringLiteral("QToolButton { border-radius: 18px; border: none; background: "
                       "qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }")
            .arg(AppColors::cssRgba(AppColors::primary, a1), AppColors::cssRgba(AppColors::purple600, a2)));
    // A negative duration is treated as 0.
    const qint64 duration = std::max<qint64>(0, m_durationMs);
    m_position->setFont(figures(font(), 13, 400));
    m_position->setText(positionText(m_positionMs));
    m_position->setStyleSheet(QStringLiteral("color: %1;").arg(c.textSecondary.name()));
    m_duration->setFont(figures(font(), 13, 400));
    m_duration->setText(lengthText(duration));
    m_duration->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    // Signals are blocked so that moving the slider to follow playback does not emit valueChanged,
    // which would seek the player to where it already is.
    m_slider->blockSignals(true);
    // The range is kept at least 1 wide. With no known length, the position is clamped to 0.
    m_slider->setRange(0, int(duration > 0 ? duration : 1));
    // While the user drags, the slider stays where it is held instead of jumping back to the
    // playing position.
    if (!m_slider->isSliderDown())
        m_slider->setValue(int(std::clamp<qint64>(m_positionMs, 0, duration)));
    m_slider->blockSignals(false);
    m_slider->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal { height: 3px; background: %1; border-radius: 1px; }"
                       "QSlider::sub-page:horizontal { background: %2; border-radius: 1px; }"
                       "QSlider::handle:horizontal { background: %2; width: 10px; height: 10px; margin: -4px 0; "
                       "border-radius: 5px; }")
            .arg(c.border.name(), accent.name()));
    const double speed = m_playback.speed();
    // Exactly 1.0 counts as normal speed; any other speed shows bolder and in the accent colour.
    const bool normal = speed == 1.0;
    m_speed->setText(speedLabel(speed));
    m_speed->setFont(figures(font(), 13, normal ? 500 : 700));
    m_speed->setStyleSheet(
        QStringLiteral("QToolButton { border: none; color: %1; }").arg(normal ? c.textMuted.name() : accent.name()));
    m_speed->setAccessibleName(AppTr::t(QStringLiteral("a11yPlaybackSpeed")));
    m_speed->setAccessibleDescription(speedLabel(speed));
    update();
}

void AudioPlayerBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const EchoColors &c = colors();
    QPainterPath path;
    // The half-pixel inset keeps the 1-pixel border inside the widget, so the antialiased edge is
    // not clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, c.surface);
    p.setPen(QPen(c.border, 1));
    p.drawPath(path);
}

} // namespace norvel
