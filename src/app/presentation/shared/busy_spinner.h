#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace norvel {

// A small turning arc while something is in progress; turns only while shown.
class BusySpinner : public QWidget
{
    Q_OBJECT
public:
    explicit BusySpinner(QWidget *parent = nullptr, int size = 20, QColor color = {});

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    QTimer m_timer;
    QColor m_color; // invalid: the theme's secondary text colour
    int m_angle = 0;
};

} // namespace norvel
