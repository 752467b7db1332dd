#pragma once

#include "presentation/shared/kit/theme_follow.h"

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QAbstractButton;
class QIcon;
class QPainter;

namespace norvel {

// A small turning arc while something is in progress; turns only while shown.
class BusySpinner : public QWidget
{
    Q_OBJECT
public:
    explicit BusySpinner(QWidget *parent = nullptr, int size = 20, QColor color = {});
    // In a theme role, read at each frame, so the arc follows a theme change.
    BusySpinner(QWidget *parent, int size, ColorRole role);

    // The colour the arc is drawn in now.
    QColor color() const;

    // The arc at one angle, inside rect.
    static void paintArc(QPainter &p, const QRectF &rect, const QColor &color, int angle);

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    QTimer m_timer;
    QColor m_color; // invalid: the theme role
    ColorRole m_role = &EchoColors::textSecondary;
    int m_angle = 0;
};

// Turns the icon of a button, or the picture of a label, into the turning arc while something runs, in
// the icon's own place and size. The owner puts its own icon back after stop().
class IconSpinner : public QObject
{
    Q_OBJECT
public:
    // target: a QAbstractButton or a QLabel, which owns the spinner.
    IconSpinner(QWidget *target, int size, QColor color);
    // The target's spinner, made on first use; its colour follows the latest call.
    static IconSpinner *of(QWidget *target, int size, const QColor &color);
    // Busy: the button's spinner turns; otherwise it stops and the button shows idleIcon.
    static void showBusy(QAbstractButton *button, bool busy, int size, const QColor &color, const QIcon &idleIcon);

    void start();
    void stop();
    bool isSpinning() const { return m_timer.isActive(); }
    void setColor(const QColor &color) { m_color = color; }

private:
    void showFrame();

    QWidget *m_target;
    QTimer m_timer;
    QColor m_color;
    int m_size;
    int m_angle = 0;
};

} // namespace norvel
