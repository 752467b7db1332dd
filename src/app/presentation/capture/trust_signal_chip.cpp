/*
 * Paints a pill-shaped chip that says where transcription runs for the current TranscriptionMode.
 * gemini gets blue colours, the "trustCloud" text and a cloud icon. Every other mode gets emerald
 * colours and the "trustOnDevice" text, with a lock icon for whisper and a smartphone icon for
 * speechToText. setMode and setFontScale both call updateGeometry, because text and scale change
 * sizeHint, which the fixed size policy uses as the chip's size.
 */
#include "presentation/capture/trust_signal_chip.h"

#include "core/l10n/app_tr.h"
#include "core/l10n/bidi_isolate.h"
#include "core/theme/app_colors.h"
#include "presentation/capture/capture_style.h"
#include "presentation/shared/kit/app_icons.h"

#include <QPainter>

namespace norvel {

using CaptureStyle::rgba;

namespace {
constexpr int padH = 12;
constexpr int padV = 6;
constexpr int gap = 6;
} // namespace

TrustSignalChip::TrustSignalChip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TrustSignalChip"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TrustSignalChip::setMode(TranscriptionMode mode)
{
    m_mode = mode;
    updateGeometry();
    update();
}

void TrustSignalChip::setFontScale(double scale)
{
    m_fontScale = scale;
    updateGeometry();
    update();
}

QString TrustSignalChip::text() const
{
    return AppTr::t(m_mode == TranscriptionMode::gemini ? QStringLiteral("trustCloud")
                                                        : QStringLiteral("trustOnDevice"));
}

QColor TrustSignalChip::textColor() const
{
    return rgba(m_mode == TranscriptionMode::gemini ? AppColors::blue800 : AppColors::emerald800);
}

QColor TrustSignalChip::fillColor() const
{
    return rgba(m_mode == TranscriptionMode::gemini ? AppColors::blue100 : AppColors::emerald100);
}

QString TrustSignalChip::iconName() const
{
    switch (m_mode) {
    case TranscriptionMode::gemini:
        return QStringLiteral("cloud");
    case TranscriptionMode::whisper:
        return QStringLiteral("lock");
    case TranscriptionMode::speechToText:
        return QStringLiteral("smartphone");
    }
    return {};
}

QFont TrustSignalChip::labelFont() const
{
    // The 13 pt base size is multiplied by the scale, so scale 1.5 gives 19.5.
    return CaptureStyle::font(13 * m_fontScale, QFont::Bold);
}

QSize TrustSignalChip::sizeHint() const
{
    const QFontMetrics fm(labelFont());
    const int icon = qRound(14 * m_fontScale);
    // Width is 2 × 12 padding + icon + 6 gap + text advance. Height is 2 × 6 + the larger of icon
    // and font height. At scale 1 the icon is 14.
    return {padH * 2 + icon + gap + fm.horizontalAdvance(text()), padV * 2 + std::max(icon, fm.height())};
}

void TrustSignalChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fillColor());
    // A radius of half the height makes both ends fully round.
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    const int icon = qRound(14 * m_fontScale);
    // The icon sits at the left padding, centred vertically.
    p.drawPixmap(QPointF(padH, (height() - icon) / 2.0),
                 AppIcons::pixmap(iconName(), textColor(), icon, devicePixelRatioF()));
    p.setFont(labelFont());
    p.setPen(textColor());
    // The text box starts after the icon and gap, and runs 2 px past the right padding beyond the
    // measured advance.
    p.drawText(QRect(padH + icon + gap, 0, width() - padH * 2 - icon - gap + 2, height()), Qt::AlignVCenter,
               inOwnDirection(text()));
}

} // namespace norvel
