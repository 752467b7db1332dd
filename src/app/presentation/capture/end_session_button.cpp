/*
 * Paints and runs the End Session button. The screen feeds it elapsed seconds; below
 * minimumSeconds it shows a muted countdown and ignores taps. After that it shows a red gradient
 * with a stop icon, and a tap calls the stored callback. A tap is a left-button press followed by
 * a release inside the widget.
 */
#include "presentation/capture/end_session_button.h"

#include "core/l10n/app_tr.h"
#include "core/l10n/bidi_isolate.h"
#include "core/theme/theme_controller.h"
#include "presentation/capture/capture_style.h"
#include "presentation/shared/kit/app_icons.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace norvel {

using CaptureStyle::rgba;

EndSessionButton::EndSessionButton(std::function<void()> onPressed, QWidget *parent)
    : QWidget(parent), m_onPressed(std::move(onPressed))
{
    setObjectName(QStringLiteral("EndSessionButton"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height scales with the font; setFontScale resets it, so a scale of 1.25 gives 56 × 1.25
    // = 70 px.
    setFixedHeight(56);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void EndSessionButton::setElapsedSeconds(int seconds)
{
    m_elapsed = seconds;
    // The pointing-hand cursor appears only once a press can act.
    setCursor(isReady() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void EndSessionButton::setFontScale(double scale)
{
    m_fontScale = scale;
    setFixedHeight(qRound(56 * scale));
    update();
}

QString EndSessionButton::text() const
{
    if (isReady())
        return AppTr::t(QStringLiteral("endSessionSave"));
    // With 3 s elapsed this gives the isolated number 7 followed by the translated suffix. The
    // isolation keeps the digits in place inside a right-to-left sentence.
    return bidiIsolate(QString::number(minimumSeconds - m_elapsed)) + AppTr::t(QStringLiteral("untilReady"));
}

QSize EndSessionButton::sizeHint() const
{
    return {320, qRound(56 * m_fontScale)};
}

void EndSessionButton::press()
{
    // A press during the countdown does nothing, and an empty callback is never called.
    if (isReady() && m_onPressed)
        m_onPressed();
}

void EndSessionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = 16;
    const bool ready = isReady();
    // The extra 4 px taken off the bottom leaves room for the shadow drawn below the box.
    QRectF r = QRectF(rect()).adjusted(2, 2, -2, -6);
    if (ready) {
        // A soft red shadow under the gradient.
        for (int i = 4; i >= 1; --i) {
            QColor s = rgba(AppColors::primary, 0.06);
            p.setPen(Qt::NoPen);
            p.setBrush(s);
            p.drawRoundedRect(r.translated(0, 2).adjusted(-i, -i + 2, i, i), radius + i, radius + i);
        }
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, rgba(AppColors::primary));
        g.setColorAt(1, rgba(AppColors::purple600));
        p.setBrush(g);
        p.drawRoundedRect(r, radius, radius);
    } else {
        p.setPen(QPen(colors().border, 1));
        p.setBrush(colors().surface);
        p.drawRoundedRect(r, radius, radius);
    }
    const QColor fg = ready ? QColor::fromRgba(AppColors::white) : colors().textMuted;
    const QFont f = CaptureStyle::font(16 * m_fontScale, QFont::DemiBold);
    const QFontMetrics fm(f);
    const int icon = qRound(20 * m_fontScale);
    const QString t = text();
    // The icon, an 8 px gap and the text are measured as one group so the group is centred as a
    // whole.
    const int w = icon + 8 + fm.horizontalAdvance(t);
    int x = int(r.center().x()) - w / 2;
    p.drawPixmap(
        QPointF(x, r.center().y() - icon / 2.0),
        AppIcons::pixmap(ready ? QStringLiteral("stop") : QStringLiteral("timer"), fg, icon, devicePixelRatioF()));
    p.setFont(f);
    p.setPen(fg);
    CaptureStyle::drawSentence(p, QRectF(x + icon + 8, r.top(), fm.horizontalAdvance(t) + 2, r.height()), t);
}

void EndSessionButton::mousePressEvent(QMouseEvent *e)
{
    m_down = e->button() == Qt::LeftButton;
}

void EndSessionButton::mouseReleaseEvent(QMouseEvent *e)
{
    // A release outside the widget after a press cancels the tap.
    const bool tap = m_down && rect().contains(e->position().toPoint());
    m_down = false;
    if (tap)
        press();
}

} // namespace norvel
