#pragma once

#include <QWidget>

namespace norvel {

// A widget whose height follows from its width (wrapped text): it asks its layout for a new height
// whenever a resize leaves it at the wrong one.
class HeightForWidthWidget : public QWidget
{
public:
    using QWidget::QWidget;

    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *) override;
};

} // namespace norvel
