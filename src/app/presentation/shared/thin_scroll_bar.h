#pragma once

#include <QScrollBar>

class QAbstractScrollArea;

namespace norvel {

// The one scroll bar of every scrolling view: a thin handle in the muted text colour over no groove.
// The platform bar's gradients cost more to draw than a long list's cards in view, and its light
// shading shows in the dark theme.
class ThinScrollBar : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;

    // Gives area a thin vertical bar in place of its own.
    static void install(QAbstractScrollArea *area);

protected:
    void paintEvent(QPaintEvent *) override;
};

} // namespace norvel
