/*
 * Draws page-indicator dots in which the current page grows into a wide pill. setCurrent records
 * the previous page and restarts a 300 ms animation whose value m_t runs from 0 to 1. Each step
 * repaints: the new dot widens and takes the accent colour while the old one shrinks and fades
 * back.
 */
#include "presentation/shared/kit/page_dots.h"

#include "core/theme/theme_controller.h"

#include <QPainter>

namespace norvel {

namespace {
constexpr int gap = 6;
constexpr int dotHeight = 8;

// Interpolates each channel linearly, alpha included: t 0 gives a and t 1 gives b.
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}
} // namespace

PageDots::PageDots(int count, int current, QWidget *parent)
    : QWidget(parent), m_count(count), m_current(current), m_previous(current)
{
    setObjectName(QStringLiteral("PageDots"));
    m_anim.setDuration(300);
    m_anim.setStartValue(0.0);
    m_anim.setEndValue(1.0);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toDouble();
        update();
    });
    setFixedHeight(dotHeight);
}

void PageDots::setCurrent(int index)
{
    if (index == m_current)
        return;
    m_previous = m_current;
    m_current = index;
    m_t = 0;
    m_anim.stop();
    m_anim.start();
}

QSize PageDots::sizeHint() const
{
    // Room for one 24 px dot plus 8 px dots with 6 px gaps: 3 pages give 24 + 16 + 12 = 52 px.
    return {24 + (m_count - 1) * 8 + (m_count - 1) * gap, dotHeight};
}

void PageDots::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor off = colors().border;
    const QColor on = QColor::fromRgba(AppColors::primary);
    QList<double> widths;
    double total = 0;
    for (int i = 0; i < m_count; ++i) {
        double w = 8;
        if (i == m_current)
            w = 8 + 16 * m_t;
        else if (i == m_previous)
            w = 24 - 16 * m_t;
        widths << w;
        total += w;
    }
    total += (m_count - 1) * gap;
    // The row of dots is centred in the widget whatever its width.
    double x = (width() - total) / 2;
    for (int i = 0; i < m_count; ++i) {
        QColor c = off;
        if (i == m_current)
            c = mix(off, on, m_t);
        else if (i == m_previous)
            c = mix(on, off, m_t);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(x, 0, widths[i], dotHeight), dotHeight / 2.0, dotHeight / 2.0);
        x += widths[i] + gap;
    }
}

} // namespace norvel
