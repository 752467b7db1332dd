/*
 * Draws the shared frame of a carousel card and routes its taps. The box is the widget inset by
 * marginH on each side, painted as a rounded diagonal gradient in colours taken from the
 * subclass's look(). A tap inside that box calls the subclass's activate().
 */
#include "presentation/capture/carousel_card.h"

#include "core/theme/app_colors.h"

#include <QLinearGradient>
#include <QPainter>

namespace norvel {

CarouselCard::CarouselCard(bool isDark, QWidget *parent) : QWidget(parent), m_dark(isDark)
{
    // Pointer events pass through to the carousel, which calls tap() itself with card coordinates.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CarouselCard::tap(const QPoint &pos)
{
    if (boxRect().contains(pos))
        activate();
}

QRect CarouselCard::boxRect() const
{
    return rect().adjusted(marginH, 0, -marginH, 0);
}

QColor CarouselCard::titleColor() const
{
    return m_dark ? QColor::fromRgba(AppColors::white) : QColor::fromRgba(AppColors::gray800);
}

QColor CarouselCard::secondaryColor() const
{
    return m_dark ? AppColors::withAlpha(AppColors::white, 179) : QColor::fromRgba(AppColors::gray500);
}

void CarouselCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look l = look();
    // The half-pixel inset puts the 1 px border on whole pixels so it is not clipped at the
    // widget's edge.
    const QRectF box = QRectF(boxRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, l.from);
    g.setColorAt(1, l.to);
    p.setBrush(g);
    p.setPen(QPen(l.border, 1));
    p.drawRoundedRect(box, radius, radius);
}

} // namespace norvel
