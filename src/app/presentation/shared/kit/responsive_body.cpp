/*
 * Centres a single child at the full height, no wider than the window's responsive content
 * maximum. relayout() reads the top-level window's size, so it runs on this widget's resize, on
 * show and on reparent. A maximum that is not finite leaves the child at full width.
 */
#include "presentation/shared/kit/responsive_body.h"

#include "core/utils/responsive.h"

#include <QEvent>

#include <cmath>

namespace norvel {

ResponsiveBody::ResponsiveBody(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    m_child->setParent(this);
    relayout();
}

QSize ResponsiveBody::sizeHint() const
{
    return m_child->sizeHint();
}

QSize ResponsiveBody::minimumSizeHint() const
{
    return m_child->minimumSizeHint();
}

void ResponsiveBody::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool ResponsiveBody::event(QEvent *event)
{
    // The class depends on the window, not on this widget: follow the window's resizes too.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        relayout();
    return QWidget::event(event);
}

void ResponsiveBody::relayout()
{
    const QSizeF win = window()->size();
    const double maxW = Responsive::contentMaxWidth(win);
    int w = width();
    if (std::isfinite(maxW))
        w = std::min(w, int(maxW));
    // With a 1000 px body and a 720 px cap, the child is placed at x 140.
    m_child->setGeometry((width() - w) / 2, 0, w, height());
}

} // namespace norvel
