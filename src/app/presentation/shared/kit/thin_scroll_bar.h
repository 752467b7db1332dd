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
    // width: the room the bar takes beside the content; 0 keeps the style's. The handle is drawn the
    // same in either.
    explicit ThinScrollBar(QWidget *parent, int width = 0);

    // Gives area a thin vertical bar in place of its own.
    static void install(QAbstractScrollArea *area, int width = 0);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_width = 0;
};

} // namespace norvel
