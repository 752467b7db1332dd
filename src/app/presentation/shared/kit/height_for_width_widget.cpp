/*
 * Sizes itself from heightForWidth, guessing 300 px until it has a real width, and asks for a new
 * layout when a resize lands on a different height.
 */
#include "presentation/shared/kit/height_for_width_widget.h"

namespace norvel {

QSize HeightForWidthWidget::sizeHint() const
{
    const int w = width() > 10 ? width() : 300;
    return {w, heightForWidth(w)};
}

void HeightForWidthWidget::resizeEvent(QResizeEvent *)
{
    if (heightForWidth(width()) != height())
        updateGeometry();
}

} // namespace norvel
