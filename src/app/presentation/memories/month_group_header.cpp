/*
 * Draws one collapsible month row and animates its chevron. The list calls set() with the label,
 * count and open state; the first call snaps the chevron into place, and later changes of open
 * animate it. The animation writes m_turn, which paintEvent reads to rotate the chevron between 0
 * and 90 degrees before drawing the label and a count badge. A left-button release inside the row
 * calls onTap, if one is set.
 */
#include "presentation/memories/month_group_header.h"

#include "core/l10n/bidi_isolate.h"
#include "core/theme/theme_controller.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/surface_card.h"

#include <QMouseEvent>
#include <QPainter>

namespace norvel {

MonthGroupHeader::MonthGroupHeader(QString monthKey, QWidget *parent) : QWidget(parent), m_key(std::move(monthKey))
{
    setObjectName(QStringLiteral("MonthHeader"));
    setCursor(Qt::PointingHandCursor);
    m_anim.setDuration(turnMs);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_turn = v.toDouble();
        update();
    });
}

void MonthGroupHeader::set(const QString &label, int count, bool open)
{
    // The early return needs m_initialised, so the first call always sets m_turn even when its
    // values match the field defaults.
    if (m_initialised && label == m_label && count == m_count && open == m_open)
        return; // the list hands every header its state on each scroll step
    m_label = label;
    m_count = count;
    setAccessibleName(label);
    if (open != m_open || !m_initialised) {
        m_open = open;
        if (m_initialised) {
            m_anim.stop();
            // Starting from the current m_turn lets a reversal mid-turn carry on from the present
            // angle. For example, closing at 0.4 animates 0.4 to 0.
            m_anim.setStartValue(m_turn);
            m_anim.setEndValue(open ? 1.0 : 0.0);
            m_anim.start();
        } else {
            m_turn = open ? 1.0 : 0.0;
        }
    }
    m_initialised = true;
    update();
}

void MonthGroupHeader::paintEvent(QPaintEvent *)
{
    const EchoColors &c = colors();
    QPainter p(this);
    SurfaceCard::paint(p, rect(), 12);
    p.setRenderHint(QPainter::Antialiasing);

    p.save();
    // Moving the origin to the chevron's centre makes the rotation spin the 16 px icon in place,
    // and drawing it at (-8,-8) centres it there.
    p.translate(22, height() / 2.0);
    p.rotate(90.0 * m_turn);
    p.drawPixmap(QPointF(-8, -8),
                 AppIcons::pixmap(QStringLiteral("chevron_right"), c.textSecondary, 16, devicePixelRatioF()));
    p.restore();

    QFont f = font();
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(c.textPrimary);
    p.drawText(QRectF(40, 0, width() - 100, height()), Qt::AlignVCenter | Qt::AlignLeft, inOwnDirection(m_label));

    QFont g = font();
    g.setPixelSize(12);
    g.setBold(true);
    const QString n = QString::number(m_count);
    // The badge is the text width plus 8 px on each side, so a 14 px "12" gives a 30 px pill, 22
    // px tall, whose radius of 11 rounds its ends fully.
    const int w = QFontMetrics(g).horizontalAdvance(n) + 16;
    const QRectF badge(width() - 14 - w, (height() - 22) / 2.0, w, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(c.border);
    p.drawRoundedRect(badge, 11, 11);
    p.setFont(g);
    p.setPen(c.textSecondary);
    p.drawText(badge, Qt::AlignCenter, n);
}

void MonthGroupHeader::mouseReleaseEvent(QMouseEvent *e)
{
    // Checking where the button is released means a press dragged off the row does not count as a
    // tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap)
        onTap();
}

} // namespace norvel
