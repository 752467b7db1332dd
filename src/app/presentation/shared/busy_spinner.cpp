/*
 * Draws a 270-degree arc whose start moves 30 degrees every 50 ms, a full turn in 12 ticks; the
 * timer runs only between show and hide events.
 */
#include "presentation/shared/busy_spinner.h"

#include "core/theme/theme_controller.h"

#include <QPainter>

namespace norvel {

BusySpinner::BusySpinner(QWidget *parent, int size, QColor color) : QWidget(parent), m_color(color)
{
    setFixedSize(size, size);
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BusySpinner::showEvent(QShowEvent *)
{
    m_timer.start();
}

void BusySpinner::hideEvent(QHideEvent *)
{
    m_timer.stop();
}

void BusySpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_color.isValid() ? m_color : colors().textSecondary, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are in sixteenths of a degree, and the negated start makes the arc turn
    // clockwise as the angle grows.
    p.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
}

} // namespace norvel
