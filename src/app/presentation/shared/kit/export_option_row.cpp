/*
 * Paints a clickable option row for share and export sheets by hand: a hover tint, a tinted icon
 * tile, a bold title with an optional smaller subtitle, and an optional chevron. The icon colour
 * comes from color(), which reads the theme on each call when no valid colour was given, so such
 * rows pick up a new theme on their next repaint. The text column's width depends on the chevron
 * flag, and both texts are elided to fit it.
 */
#include "presentation/shared/kit/export_option_row.h"

#include "core/l10n/bidi_isolate.h"
#include "core/theme/theme_controller.h"
#include "presentation/shared/kit/app_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace norvel {

ExportOptionRow::ExportOptionRow(const QString &iconName, const QColor &color, const QString &title,
                                 const QString &subtitle, bool chevron, QWidget *parent)
    : QAbstractButton(parent),
      m_icon(iconName),
      m_color(color),
      m_title(title),
      m_subtitle(subtitle),
      m_chevron(chevron)
{
    // The title is also the button text and accessible name, so the row reads as one labelled
    // button; paintEvent draws m_title itself.
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor ExportOptionRow::color() const
{
    return m_color.isValid() ? m_color : colors().textSecondary;
}

QSize ExportOptionRow::sizeHint() const
{
    // Rows without a subtitle are 48 px tall instead of 60; the 320 px width is only a preference
    // that the Expanding policy lets grow.
    return QSize(320, m_subtitle.isEmpty() ? 48 : 60);
}

void ExportOptionRow::paintEvent(QPaintEvent *)
{
    const EchoColors &c = colors();
    const QColor iconColor = color();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The press and hover tint is the icon colour at 6% alpha, inset by 1 px.
    if (underMouse() || isDown()) {
        QPainterPath hover;
        hover.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        QColor tint = iconColor;
        tint.setAlphaF(0.06);
        p.fillPath(hover, tint);
    }
    // The icon sits on a soft tile of its own colour.
    const QRectF tile(8, (height() - 36) / 2.0, 36, 36);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 10, 10);
    QColor tileColor = iconColor;
    tileColor.setAlphaF(0.15);
    p.fillPath(tilePath, tileColor);
    p.drawPixmap(QPointF(tile.x() + 7, tile.y() + 7), AppIcons::pixmap(m_icon, iconColor, 22, devicePixelRatioF()));

    // Text starts past the tile (8 + 36 + 12 = 56) and leaves 36 px for the chevron, or 12 px
    // without it; a 320 px row with a chevron gets 320 − 56 − 36 = 228 px of text.
    const int textLeft = 56;
    const int right = m_chevron ? 36 : 12;
    const int textWidth = width() - textLeft - right;
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(c.textPrimary);
    const QFontMetrics bm(bold);
    if (m_subtitle.isEmpty()) {
        p.drawText(QRect(textLeft, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   inOwnDirection(bm.elidedText(m_title, Qt::ElideRight, textWidth)));
    } else {
        // With a subtitle, the title takes a 22 px band from y 8 and the subtitle a 20 px band
        // from y 30, both inside the 60 px height.
        p.drawText(QRect(textLeft, 8, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   inOwnDirection(bm.elidedText(m_title, Qt::ElideRight, textWidth)));
        QFont small = font();
        small.setPointSizeF(small.pointSizeF() * 0.88);
        p.setFont(small);
        p.setPen(c.textSecondary);
        p.drawText(QRect(textLeft, 30, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   inOwnDirection(QFontMetrics(small).elidedText(m_subtitle, Qt::ElideRight, textWidth)));
    }
    // The 20 px chevron sits 30 px from the right edge, centred vertically.
    if (m_chevron)
        p.drawPixmap(width() - 30, (height() - 20) / 2,
                     AppIcons::pixmap(QStringLiteral("chevron_right"), c.textMuted, 20, devicePixelRatioF()));
}

} // namespace norvel
