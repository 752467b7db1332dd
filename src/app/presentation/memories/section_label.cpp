/*
 * Paints the pinned section's heading by hand: a 14-pixel pin icon, the translated label in bold
 * uppercase, then the count in the muted text colour.
 */
#include "presentation/memories/section_label.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "presentation/shared/kit/app_icons.h"

#include <QPainter>

namespace norvel {

SectionLabel::SectionLabel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PinnedHeader"));
}

void SectionLabel::setCount(int count)
{
    // An unchanged count skips the repaint.
    if (count == m_count)
        return;
    m_count = count;
    update();
}

void SectionLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor red = QColor::fromRgba(AppColors::secondary);
    // The icon is centred vertically, and text starts at x = 20, which leaves a 6-pixel gap after
    // the 14-pixel icon.
    p.drawPixmap(QPointF(0, (height() - 14) / 2.0),
                 AppIcons::pixmap(QStringLiteral("pin"), red, 14, devicePixelRatioF()));
    QFont f = font();
    f.setPixelSize(12);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    p.setFont(f);
    p.setPen(red);
    const QString label = AppTr::t(QStringLiteral("pinnedSection")).toUpper();
    p.drawText(QRectF(20, 0, width() - 20, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    // The count follows the label's width measured with the bold, letter-spaced font, plus 8
    // pixels, so a label 60 pixels wide puts the count at x = 88.
    const int x = 20 + QFontMetrics(f).horizontalAdvance(label) + 8;
    QFont g = font();
    g.setPixelSize(12);
    p.setFont(g);
    p.setPen(colors().textMuted);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, QString::number(m_count));
}

} // namespace norvel
