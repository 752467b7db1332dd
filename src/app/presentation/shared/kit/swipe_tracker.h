#pragma once

#include <QPointF>

#include <cmath>
#include <optional>

namespace norvel {

// Follows a horizontal drag over a pager whose position counts pages: a drag moves the position, and
// a release settles on the page the drag was heading for (a fifth of a page is enough to move on).
class SwipeTracker
{
public:
    static constexpr double dragThreshold = 8;
    static constexpr double moveOnFraction = 0.2;

    void press(QPointF pos, double position)
    {
        m_pressed = true;
        m_dragging = false;
        m_pressPos = pos;
        m_pressPosition = position;
    }
    bool isPressed() const { return m_pressed; }
    bool isDragging() const { return m_dragging; }

    // The new position while dragging, none before the drag has begun.
    std::optional<double> move(QPointF pos, double pageWidth)
    {
        if (!m_pressed)
            return std::nullopt;
        const double dx = pos.x() - m_pressPos.x();
        if (!m_dragging && std::abs(dx) >= dragThreshold)
            m_dragging = true;
        if (!m_dragging)
            return std::nullopt;
        return m_pressPosition - dx / std::max(1.0, pageWidth);
    }

    // The page to settle on; `wasDrag` tells a tap from a swipe.
    int release(double position, bool *wasDrag = nullptr)
    {
        const bool drag = m_dragging;
        m_pressed = false;
        m_dragging = false;
        if (wasDrag)
            *wasDrag = drag;
        if (!drag)
            return int(std::lround(position));
        const double moved = position - m_pressPosition;
        int target = int(std::lround(m_pressPosition));
        if (moved > moveOnFraction)
            target += 1;
        else if (moved < -moveOnFraction)
            target -= 1;
        return target;
    }

private:
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPos;
    double m_pressPosition = 0;
};

} // namespace norvel
