/*
 * Draws the chosen back end as a pill-shaped button. setChoice sets the label and picks one of two
 * looks, sizeHint sizes the chip from the label, and paintEvent draws either a gradient pill in
 * white or a bordered surface pill in the theme's text colours, each with an icon, the label and a
 * chevron. A theme change repaints it, because colours are read from colors() on every paint.
 */
#include "presentation/shared/pickers/local_llm_chip.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "presentation/shared/kit/app_icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace norvel {

LocalLLMChip::LocalLLMChip(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    // Starts on the auto label with the plain look until the owner sets the real choice.
    setChoice(LocalLLMBackend::auto_, false);
}

void LocalLLMChip::setChoice(LocalLLMBackend choice, bool onDeviceLook)
{
    m_onDevice = onDeviceLook;
    switch (choice) {
    case LocalLLMBackend::geminiNano:
        setText(AppTr::t(QStringLiteral("backendShortOnDevice")));
        break;
    case LocalLLMBackend::cloud:
        setText(AppTr::t(QStringLiteral("backendShortCloud")));
        break;
    // Any value other than on-device or cloud, auto included, shows the auto label.
    default:
        setText(AppTr::t(QStringLiteral("backendShortAuto")));
    }
    // The label's width changes with the text, so layouts must ask for sizeHint again.
    updateGeometry();
    update();
}

QSize LocalLLMChip::sizeHint() const
{
    // The text width plus 58 px for icon, chevron, gaps and padding, 32 px tall; a 40 px label
    // gives 98 x 32. paintEvent uses 50 of the 58 from the left edge, which leaves 8 px after the
    // chevron.
    return QSize(fontMetrics().horizontalAdvance(text()) + 16 + 16 + 6 + 14 + 6, 32);
}

void LocalLLMChip::paintEvent(QPaintEvent *)
{
    const EchoColors &c = colors();
    const bool onDevice = hasOnDeviceLook();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1 px antialiased border inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    // A radius of half the height turns both ends into full semicircles.
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    QColor iconColor, textColor, arrowColor;
    if (onDevice) {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, QColor::fromRgba(AppColors::primary));
        g.setColorAt(1, QColor::fromRgba(AppColors::purple600));
        p.fillPath(path, g);
        iconColor = textColor = arrowColor = QColor::fromRgba(AppColors::white);
    } else {
        p.fillPath(path, c.surface);
        p.setPen(QPen(c.border, 1));
        p.drawPath(path);
        iconColor = textColor = c.textSecondary;
        arrowColor = c.textMuted;
    }
    // Left to right: 10 px margin, 16 px icon, 6 px gap, the label, 4 px gap, 14 px chevron; both
    // icons are centred vertically.
    int x = 10;
    const qreal dpr = devicePixelRatioF();
    p.drawPixmap(x, (height() - 16) / 2,
                 AppIcons::pixmap(onDevice ? QStringLiteral("bolt") : QStringLiteral("cloud"), iconColor, 16, dpr));
    x += 16 + 6;
    p.setPen(textColor);
    const int textWidth = fontMetrics().horizontalAdvance(text());
    p.drawText(QRect(x, 0, textWidth, height()), Qt::AlignVCenter, text());
    x += textWidth + 4;
    p.drawPixmap(x, (height() - 14) / 2, AppIcons::pixmap(QStringLiteral("chevron_down"), arrowColor, 14, dpr));
}

} // namespace norvel
