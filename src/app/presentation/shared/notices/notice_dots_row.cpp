/*
 * Draws a row of page dots and animates each change of page. setPages records the old and new
 * current index and restarts a 0 to 1 animation; its value m_t drives both the width and the
 * colour of the dots involved. paintEvent blends each dot from its previous to its current width
 * and from the border colour to the secondary text colour by m_t, then centres the whole row in
 * the widget.
 */
#include "presentation/shared/notices/notice_dots_row.h"

#include "core/theme/theme_controller.h"

#include <QPainter>

namespace norvel {

namespace {
constexpr double small = 5;
constexpr double wide = 14;
constexpr double gap = 2.5;
} // namespace

NoticeDotsRow::NoticeDotsRow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NoticeDotsRow"));
    setFixedHeight(13);
    m_anim.setDuration(220);
    m_anim.setStartValue(0.0);
    m_anim.setEndValue(1.0);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toDouble();
        update();
    });
}

void NoticeDotsRow::setPages(int count, int current)
{
    if (count == m_count && current == m_current)
        return;
    // When only the current page moves, the old dot shrinks while the new one grows. When the
    // count changes, previous is set to current, so no dot shrinks: the current dot stays wide and
    // only its colour fades in.
    m_previous = count == m_count ? m_current : current;
    m_count = count;
    m_current = current;
    m_t = 0;
    m_anim.stop();
    m_anim.start();
    update();
}

QSize NoticeDotsRow::sizeHint() const
{
    // For 3 pages this gives 3 × (5 + 5) + 14 = 44 px, a little more than the 39 px the row paints
    // at rest (two small dots, one wide dot and 3 × 5 px of gaps).
    return {int(m_count * (small + 2 * gap) + wide), 13};
}

void NoticeDotsRow::paintEvent(QPaintEvent *)
{
    const EchoColors &c = colors();
    QPainter p(this);
    p.fillRect(rect(), c.background);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const auto widthOf = [this](int i) {
        const double from = i == m_previous ? wide : small;
        const double to = i == m_current ? wide : small;
        return from + (to - from) * m_t;
    };
    double total = 0;
    for (int i = 0; i < m_count; ++i)
        total += widthOf(i) + 2 * gap;
    double x = (width() - total) / 2;
    for (int i = 0; i < m_count; ++i) {
        const double w = widthOf(i);
        // The colour weight runs 0 to 1 for the new current dot, 1 to 0 for the previous one, and
        // stays 0 for all others.
        const double t = i == m_current ? m_t : (i == m_previous ? 1 - m_t : 0);
        QColor col;
        col.setRgbF(c.border.redF() + (c.textSecondary.redF() - c.border.redF()) * t,
                    c.border.greenF() + (c.textSecondary.greenF() - c.border.greenF()) * t,
                    c.border.blueF() + (c.textSecondary.blueF() - c.border.blueF()) * t);
        p.setBrush(col);
        // Each dot starts gap pixels into its slot and is centred vertically.
        p.drawRoundedRect(QRectF(x + gap, (height() - small) / 2, w, small), 3, 3);
        x += w + 2 * gap;
    }
}

} // namespace norvel
