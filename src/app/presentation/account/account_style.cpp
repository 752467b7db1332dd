/*
 * Shared drawing helpers for the More tab's cards: setLook restyles a label's font and text colour
 * in place, and paintCard fills and outlines a rounded rectangle from inside a widget's
 * paintEvent.
 */
#include "presentation/account/account_style.h"

#include "core/theme/theme_controller.h"
#include "presentation/shared/kit/sheet_parts.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace norvel {

void AccountStyle::setLook(QLabel *l, int px, QFont::Weight weight, const QColor &color)
{
    QFont f = l->font();
    f.setPixelSize(px);
    f.setWeight(weight);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    SheetParts::alignLeading(l);
}

void AccountStyle::paintCard(QWidget *widget, const QColor &border)
{
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset keeps the one-pixel border on whole pixels and inside the widget's
    // edge.
    card.addRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.fillPath(card, colors().surface);
    p.setPen(QPen(border, 1));
    p.drawPath(card);
}

} // namespace norvel
