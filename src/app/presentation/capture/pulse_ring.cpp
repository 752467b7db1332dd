/*
 * Paints a single ring whose phase comes from an AnimationController. Each controller value change
 * is re-emitted as changed so the owner can repaint and call paint with the ring's centre.
 */
#include "presentation/capture/pulse_ring.h"

#include <QPainter>

namespace norvel {

PulseRing::PulseRing(double size, int durationMs, QColor color, QObject *parent)
    : QObject(parent), m_size(size), m_color(std::move(color)), m_controller(durationMs)
{
    connect(&m_controller, &AnimationController::valueChanged, this, &PulseRing::changed);
}

void PulseRing::applyMotion()
{
    applyMotionPreference(m_controller);
}

void PulseRing::paint(QPainter &p, const QPointF &center) const
{
    const double d = currentDiameter();
    p.save();
    // Multiplying with the painter's opacity keeps any fade the owner already set.
    p.setOpacity(p.opacity() * currentOpacity());
    p.setPen(QPen(m_color, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(center, d / 2, d / 2);
    p.restore();
}

} // namespace norvel
