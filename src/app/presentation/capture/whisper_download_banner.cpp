/*
 * Shows the on-device model's download state in a card that holds an icon, a status line, a Retry
 * button, a thin progress bar and an error line. The card's rounded frame is painted by the widget
 * itself around the card's geometry. setStatus stores the status, and refresh rebuilds texts,
 * colours and visibility from it; refresh also runs on every theme change. Once the model is
 * downloaded, the card hides and the widget shrinks to an 8-pixel gap. showEvent asks for the
 * download once per showing while the model is missing, and Retry emits the same signal.
 */
#include "presentation/capture/whisper_download_banner.h"

#include "core/l10n/app_tr.h"
#include "core/l10n/bidi_isolate.h"
#include "core/theme/theme_controller.h"
#include "presentation/capture/capture_style.h"
#include "presentation/shared/kit/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace norvel {

using CaptureStyle::rgba;

WhisperDownloadBanner::WhisperDownloadBanner(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WhisperDownloadBanner"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = new QWidget(this);
    auto *col = new QVBoxLayout(m_card);
    col->setContentsMargins(14, 10, 14, 10);
    col->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_icon = new QLabel(m_card);
    m_status = CaptureStyle::plainLabel(m_card, true);
    m_status->setFont(CaptureStyle::font(15));
    m_retry = new QPushButton(m_card);
    m_retry->setObjectName(QStringLiteral("whisperRetry"));
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                                          " border-radius: 10px; padding: 3px 10px; font-size: 12px; }")
                               .arg(AppColors::css(AppColors::white), AppColors::css(AppColors::error)));
    // Retry only forwards the click as downloadRequested. The owner starts the download and
    // reports progress back through setStatus.
    connect(m_retry, &QPushButton::clicked, this, &WhisperDownloadBanner::downloadRequested);
    row->addWidget(m_icon);
    row->addWidget(m_status, 1);
    row->addWidget(m_retry);
    col->addLayout(row);
    m_progress = new QProgressBar(m_card);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    // A range of 0 to 1000 lets the bar move in tenths of a percent; refresh scales progress from
    // 0–1 onto it.
    m_progress->setRange(0, 1000);
    col->addWidget(m_progress);
    m_error = CaptureStyle::plainLabel(m_card, true);
    m_error->setFont(CaptureStyle::font(11));
    // The error text is capped at two lines of its own font's height.
    m_error->setMaximumHeight(QFontMetrics(m_error->font()).height() * 2);
    col->addWidget(m_error);
    outer->addWidget(m_card);

    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &WhisperDownloadBanner::refresh);
    // Fills every widget once from the default status, before any setStatus call arrives.
    refresh();
}

void WhisperDownloadBanner::setStatus(const WhisperDownloadStatus &status)
{
    m_state = status;
    refresh();
}

QString WhisperDownloadBanner::statusText(const WhisperDownloadStatus &status)
{
    switch (status.state) {
    case WhisperDownloadState::notDownloaded:
        return AppTr::t(QStringLiteral("whisperModelRequired"));
    case WhisperDownloadState::downloading:
        // The percentage is truncated, not rounded: progress 0.999 reads 99%. The number and its
        // "%" are isolated together so right-to-left text keeps them in order.
        return AppTr::t(QStringLiteral("downloadingModel")) + QStringLiteral(" ")
            + bidiIsolate(QString::number(int(std::trunc(status.progress * 100))) + QLatin1Char('%'));
    case WhisperDownloadState::failed:
        return AppTr::t(QStringLiteral("downloadFailed"));
    case WhisperDownloadState::downloaded:
        return {};
    }
    // Reached only for a state value outside the four listed cases.
    return {};
}

QString WhisperDownloadBanner::text() const
{
    return m_status->text();
}

bool WhisperDownloadBanner::showsCard() const
{
    return !m_card->isHidden();
}

void WhisperDownloadBanner::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Later show events are ignored until a non-spontaneous hide clears the flag, so one showing
    // asks at most once.
    if (m_firstFrameDone)
        return;
    m_firstFrameDone = true;
    // After the first frame of each new showing: a missing model starts downloading without asking.
    QTimer::singleShot(0, this, [this] {
        // The state is read when the timer fires, so a setStatus call that lands before then
        // decides the outcome.
        if (m_state.state == WhisperDownloadState::notDownloaded)
            Q_EMIT downloadRequested();
    });
}

void WhisperDownloadBanner::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    // Spontaneous hides come from the window system, such as minimising. Only hides made by the
    // program end a showing, so restoring the window does not ask for the download again.
    if (!e->spontaneous())
        m_firstFrameDone = false;
}

void WhisperDownloadBanner::refresh()
{
    const WhisperDownloadStatus &s = m_state;
    const EchoColors &c = colors();
    const bool downloaded = s.state == WhisperDownloadState::downloaded;
    const bool failed = s.state == WhisperDownloadState::failed;
    m_card->setVisible(!downloaded);
    // setFixedHeight sets both the minimum and the maximum height. For every other state, the
    // maximum is lifted here and the minimum is reset below, so the card's layout decides the
    // height.
    setFixedHeight(downloaded ? 8 : QWIDGETSIZE_MAX);
    if (downloaded) {
        setMinimumHeight(8);
        return;
    }
    setMinimumHeight(0);
    m_icon->setPixmap(AppIcons::pixmap(failed ? QStringLiteral("error") : QStringLiteral("download"),
                                       failed ? rgba(AppColors::error) : rgba(AppColors::secondary), 18,
                                       devicePixelRatioF()));
    m_status->setText(statusText(s));
    CaptureStyle::setTextColor(m_status, c.textPrimary);
    m_retry->setText(AppTr::t(QStringLiteral("retry")));
    m_retry->setVisible(failed);
    m_progress->setVisible(s.state == WhisperDownloadState::downloading);
    // Out-of-range progress pins the bar at empty or full; 0.42 becomes 420.
    m_progress->setValue(int(std::clamp(s.progress, 0.0, 1.0) * 1000));
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; }"
                                             " QProgressBar::chunk { background: %2; border-radius: 2px; }")
                                  .arg(c.border.name(QColor::HexArgb), AppColors::css(AppColors::primary)));
    // The error line appears only for a failure with a non-empty message. Its colour is still
    // updated so it follows the theme whenever it shows.
    const bool showError = failed && s.error && !s.error->isEmpty();
    m_error->setVisible(showError);
    if (showError)
        m_error->setText(*s.error);
    CaptureStyle::setTextColor(m_error, c.textMuted);
    update();
}

void WhisperDownloadBanner::paintEvent(QPaintEvent *)
{
    // When downloaded, the card is hidden and nothing is drawn, leaving an empty 8-pixel gap.
    if (m_card->isHidden())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colors().border, 1));
    p.setBrush(colors().surface);
    // The half-pixel inset keeps the 1-pixel pen inside the card's rectangle, so the antialiased
    // edge is not clipped.
    p.drawRoundedRect(QRectF(m_card->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace norvel
