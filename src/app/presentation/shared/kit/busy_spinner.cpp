/*
 * Provides two spinners sharing one arc drawing. BusySpinner is a widget that repaints itself,
 * while IconSpinner paints the arc into a pixmap and installs it as a button's icon or a label's
 * picture. Both advance 30 degrees per 50 ms tick. An IconSpinner is a child of its target found
 * again by object name, so repeated calls reuse one spinner per target.
 */
#include "presentation/shared/kit/busy_spinner.h"

#include "core/theme/theme_controller.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>

namespace norvel {

BusySpinner::BusySpinner(QWidget *parent, int size, QColor color) : QWidget(parent), m_color(color)
{
    setFixedSize(size, size);
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

// Delegates with an invalid colour, so color() falls back to the role.
BusySpinner::BusySpinner(QWidget *parent, int size, ColorRole role) : BusySpinner(parent, size)
{
    m_role = role;
}

QColor BusySpinner::color() const
{
    return m_color.isValid() ? m_color : colors().*m_role;
}

void BusySpinner::paintArc(QPainter &p, const QRectF &rect, const QColor &color, int angle)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(rect.adjusted(2, 2, -2, -2), -angle * 16, 270 * 16);
}

void BusySpinner::showEvent(QShowEvent *)
{
    m_timer.start();
}

void BusySpinner::hideEvent(QHideEvent *)
{
    m_timer.stop();
}

void BusySpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintArc(p, QRectF(rect()), color(), m_angle);
}

IconSpinner::IconSpinner(QWidget *target, int size, QColor color)
    : QObject(target), m_target(target), m_color(color), m_size(size)
{
    setObjectName(QStringLiteral("iconSpinner"));
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        // Hidden targets skip frames, but the angle and timer keep running.
        if (m_target->isVisible())
            showFrame();
    });
}

IconSpinner *IconSpinner::of(QWidget *target, int size, const QColor &color)
{
    // Direct children only, so a spinner belonging to a nested widget is not picked up.
    auto *spinner = target->findChild<IconSpinner *>(QStringLiteral("iconSpinner"), Qt::FindDirectChildrenOnly);
    if (!spinner)
        spinner = new IconSpinner(target, size, color);
    spinner->setColor(color);
    return spinner;
}

void IconSpinner::showBusy(QAbstractButton *button, bool busy, int size, const QColor &color, const QIcon &idleIcon)
{
    IconSpinner *spinner = of(button, size, color);
    if (busy) {
        spinner->start();
    } else {
        spinner->stop();
        // Stopping leaves the last arc frame as the icon, so the idle icon is set here.
        button->setIcon(idleIcon);
    }
}

void IconSpinner::start()
{
    // A second start() neither restarts the timer nor resets the angle.
    if (m_timer.isActive())
        return;
    m_timer.start();
    // Shows the first frame at once instead of after one tick.
    showFrame();
}

void IconSpinner::stop()
{
    m_timer.stop();
}

void IconSpinner::showFrame()
{
    // Drawn at the target's pixel ratio: size 20 at ratio 2 gives a 40-pixel pixmap painted in 20
    // logical units.
    const qreal dpr = m_target->devicePixelRatioF();
    QPixmap frame(QSize(m_size, m_size) * dpr);
    frame.setDevicePixelRatio(dpr);
    frame.fill(Qt::transparent);
    {
        QPainter p(&frame);
        BusySpinner::paintArc(p, QRectF(0, 0, m_size, m_size), m_color, m_angle);
    }
    // The painter's scope has ended, so painting is complete before the pixmap is installed;
    // targets that are neither buttons nor labels get no frame.
    if (auto *b = qobject_cast<QAbstractButton *>(m_target)) {
        // A busy button takes no taps; its spinner keeps its colour rather than the greyed disabled look.
        QIcon icon;
        icon.addPixmap(frame, QIcon::Normal);
        icon.addPixmap(frame, QIcon::Disabled);
        b->setIcon(icon);
    } else if (auto *l = qobject_cast<QLabel *>(m_target))
        l->setPixmap(frame);
}

} // namespace norvel
