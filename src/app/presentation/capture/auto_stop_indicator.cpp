/*
 * Shows an auto-stop countdown: a thin progress bar across the top and, below it, a centred timer
 * icon with the label and the remaining time. Setting the limit, the elapsed time or the font
 * scale goes through retranslate. That rebuilds the hidden label's text and requests a new
 * geometry and a repaint. When showsAnything is false, the size hint is zero and nothing is
 * painted. Past 85% of the limit, the bar and text switch to the error colour.
 */
#include "presentation/capture/auto_stop_indicator.h"

#include "core/l10n/app_tr.h"
#include "core/l10n/bidi_isolate.h"
#include "core/theme/theme_controller.h"
#include "core/utils/formatters.h"
#include "presentation/capture/capture_style.h"
#include "presentation/shared/kit/app_icons.h"

#include <QLabel>
#include <QPainter>

namespace norvel {

using CaptureStyle::rgba;

namespace {
constexpr int barHeight = 4;
constexpr int gap = 8;
constexpr int iconSize = 14;
} // namespace

AutoStopIndicator::AutoStopIndicator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AutoStopIndicator"));
    // Its full height or nothing: a squeezed countdown cuts its text off.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_label = CaptureStyle::plainLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    // The label is never shown, but text() reads it and paintEvent draws that text.
    m_label->hide(); // painted with its icon; kept for its text
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    retranslate();
}

void AutoStopIndicator::setLimitSeconds(int seconds)
{
    m_limit = seconds;
    retranslate();
}

void AutoStopIndicator::setElapsedSeconds(int seconds)
{
    m_elapsed = seconds;
    retranslate();
}

void AutoStopIndicator::setFontScale(double scale)
{
    m_fontScale = scale;
    retranslate();
}

double AutoStopIndicator::progress() const
{
    const int l = m_limit;
    // With no positive limit, the bar is drawn full. Otherwise the ratio is clamped, so 90 elapsed
    // against a limit of 60 gives 1.0.
    return l > 0 ? std::clamp(double(m_elapsed) / l, 0.0, 1.0) : 1.0;
}

bool AutoStopIndicator::isWarning() const
{
    const int l = m_limit;
    // The comparison is strict: with a limit of 100, 85 seconds is not a warning but 86 is.
    return l > 0 && double(m_elapsed) / l > 0.85;
}

bool AutoStopIndicator::showsAnything() const
{
    return remaining() >= 0;
}

QString AutoStopIndicator::text() const
{
    return m_label->text();
}

QColor AutoStopIndicator::barColor() const
{
    return isWarning() ? rgba(AppColors::error) : rgba(AppColors::primary, 0.6);
}

void AutoStopIndicator::retranslate()
{
    m_label->setText(AppTr::t(QStringLiteral("autoStopTimer")) + QStringLiteral(": ")
                     + bidiIsolate(formatBufferDuration(std::max(0, remaining()))));
    updateGeometry();
    update();
}

QSize AutoStopIndicator::minimumSizeHint() const
{
    // Making the minimum equal to the size hint stops layouts from squeezing the countdown.
    return sizeHint();
}

QSize AutoStopIndicator::sizeHint() const
{
    if (!showsAnything())
        return {0, 0};
    const QFontMetrics fm(CaptureStyle::font(13 * m_fontScale));
    // The height is bar (4) plus gap (8) plus the taller of the icon (14) and the font's line
    // height.
    return {200, barHeight + gap + std::max(iconSize, fm.height())};
}

void AutoStopIndicator::paintEvent(QPaintEvent *)
{
    if (!showsAnything())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors().border);
    const QRectF track(0, 0, width(), barHeight);
    p.drawRoundedRect(track, 2, 2);
    p.setBrush(barColor());
    p.drawRoundedRect(QRectF(0, 0, width() * progress(), barHeight), 2, 2);

    const bool warn = isWarning();
    const QColor fg = warn ? rgba(AppColors::error) : colors().textMuted;
    const QFont f = CaptureStyle::font(13 * m_fontScale, warn ? QFont::DemiBold : QFont::Normal);
    const QFontMetrics fm(f);
    const int textW = fm.horizontalAdvance(text());
    const int lineH = std::max(iconSize, fm.height());
    const int y = barHeight + gap;
    // This centres the icon, a 4px gap and the text as one group across the widget's width.
    int x = (width() - iconSize - 4 - textW) / 2;
    p.drawPixmap(QPointF(x, y + (lineH - iconSize) / 2.0),
                 AppIcons::pixmap(QStringLiteral("timer"), fg, iconSize, devicePixelRatioF()));
    x += iconSize + 4;
    p.setFont(f);
    p.setPen(fg);
    // The text rect is two pixels wider than the measured text.
    CaptureStyle::drawSentence(p, QRect(x, y, textW + 2, lineH), text());
}

} // namespace norvel
