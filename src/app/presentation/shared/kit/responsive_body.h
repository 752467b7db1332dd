#pragma once

#include <QWidget>

namespace norvel {

// Shows its child full width on a phone-sized window, else centred and no wider than the window
// class's content width.
class ResponsiveBody : public QWidget
{
    Q_OBJECT
public:
    explicit ResponsiveBody(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void relayout();

    QWidget *m_child;
};

} // namespace norvel
