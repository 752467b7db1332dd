/*
 * A clickable option row painted by hand. The current row gets a rounded accent tint, an
 * accent-coloured bold label and a check mark at the right. Other rows use theme text colours. An
 * optional 20 px icon precedes the label, which is elided to the room left. setCurrent and
 * setLabel schedule a repaint, and the theme-changed connection repaints too so colours follow the
 * theme.
 */
#include "presentation/shared/picker_option_row.h"

#include "core/theme/echo_colors.h"
#include "core/theme/theme_controller.h"
#include "presentation/shared/app_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace norvel {

PickerOptionRow::PickerOptionRow(const QString &label, const QString &iconName, QWidget *parent)
    : QAbstractButton(parent), m_iconName(iconName)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void PickerOptionRow::setCurrent(bool current)
{
    // Unchanged state skips the repaint.
    if (m_current == current)
        return;
    m_current = current;
    update();
}

void PickerOptionRow::setLabel(const QString &label)
{
    setText(label);
    setAccessibleName(label);
    update();
}

QSize PickerOptionRow::sizeHint() const
{
    return QSize(240, 52);
}

void PickerOptionRow::paintEvent(QPaintEvent *)
{
    const EchoColors &c = colors();
    const QColor accent = QColor::fromRgba(AppColors::primary);
    const QColor accentLight = QColor::fromRgba(AppColors::secondary);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card is inset 12 px left and right and 2 px top and bottom. With the 240×52 hint it
    // spans x 12 to 228 and is 48 px high.
    const QRectF r = QRectF(rect()).adjusted(12, 2, -12, -2);
    if (m_current) {
        QColor tint = accent;
        tint.setAlphaF(0.12);
        QPainterPath path;
        path.addRoundedRect(r, 12, 12);
        p.fillPath(path, tint);
    }
    // Text starts 16 px into the card. An icon takes 20 px plus a 14 px gap, so x moves from 28 to
    // 62.
    qreal x = r.left() + 16;
    if (!m_iconName.isEmpty()) {
        const QPixmap pm = AppIcons::pixmap(m_iconName, m_current ? accentLight : c.textSecondary, 20, devicePixelRatioF());
        p.drawPixmap(QPointF(x, r.center().y() - 10), pm);
        x += 20 + 14;
    }
    QFont f = font();
    f.setPixelSize(16);
    f.setWeight(m_current ? QFont::Bold : QFont::Medium);
    p.setFont(f);
    p.setPen(m_current ? accentLight : c.textPrimary);
    // Room kept at the right: 20 px check plus 16 px margin on the current row, only the margin
    // otherwise. At width 240 with an icon, the current row's text gets 228 − 36 − 62 = 130 px.
    const qreal checkW = m_current ? 20 + 16 : 16;
    // Elide with the metrics of the font drawn (16 px, bold when current), not the widget's own.
    p.drawText(QRectF(x, r.top(), r.right() - checkW - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(text(), Qt::ElideRight, int(r.right() - checkW - x)));
    if (m_current) {
        const QPixmap check = AppIcons::pixmap(QStringLiteral("check"), accent, 20, devicePixelRatioF());
        // The check's right edge sits 16 px inside the card, in the room reserved above.
        p.drawPixmap(QPointF(r.right() - 16 - 20, r.center().y() - 10), check);
    }
}

} // namespace norvel
