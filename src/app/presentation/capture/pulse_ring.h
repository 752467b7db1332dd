#pragma once

#include "core/utils/animation_controller.h"

#include <QColor>
#include <QObject>

class QPainter;

namespace norvel {

// A ring that grows from 78 % to 102 % of its size while it fades out, then starts again.
// Painted by its owner, which repaints on `changed`.
class PulseRing : public QObject
{
    Q_OBJECT
public:
    PulseRing(double size, int durationMs, QColor color, QObject *parent = nullptr);

    double size() const { return m_size; }
    int duration() const { return m_controller.duration(); }
    QColor color() const { return m_color; }
    double value() const { return m_controller.value(); }
    bool isAnimating() const { return m_controller.isAnimating(); }
    void setSize(double size) { m_size = size; }

    // Loops, or rests at its start with reduced motion.
    void applyMotion();
    void paint(QPainter &p, const QPointF &center) const;
    // Diameter and opacity at the current value.
    double currentDiameter() const { return m_size * (0.78 + 0.24 * value()); }
    double currentOpacity() const { return 1.0 - value(); }

Q_SIGNALS:
    void changed();

private:
    double m_size;
    QColor m_color;
    AnimationController m_controller;
};

} // namespace norvel
