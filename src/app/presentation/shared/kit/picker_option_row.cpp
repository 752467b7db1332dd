/*
 * Paints a picker option row by hand. A current row gets a tinted rounded background, accent
 * colours, a bold label and a check mark; other rows get plain text in theme colours. labelFont
 * and labelRect are used both for painting and by shownLabel, so the elided text it reports
 * matches what is drawn. The row repaints on theme changes, on setLabel and on any real change of
 * the current flag.
 */
#include "presentation/shared/kit/picker_option_row.h"

#include "core/l10n/bidi_isolate.h"
#include "core/theme/echo_colors.h"
#include "core/theme/theme_controller.h"
#include "presentation/shared/kit/app_icons.h"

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

QFont PickerOptionRow::labelFont() const
{
    QFont f = font();
    f.setPixelSize(16);
    // The weight follows the current state, which changes the text width, so elision must use this
    // font.
    f.setWeight(m_current ? QFont::Bold : QFont::Medium);
    return f;
}

QRectF PickerOptionRow::labelRect() const
{
    const QRectF r = QRectF(rect()).adjusted(12, 2, -12, -2);
    // The label starts 16 px into the inset rect, plus 34 px (a 20 px icon and a 14 px gap) when
    // there is an icon.
    const qreal x = r.left() + 16 + (m_iconName.isEmpty() ? 0 : 20 + 14);
    // A current row reserves 36 px for the check and its margin, so a 240 px current row with an
    // icon gets a label 228 − 36 − 62 = 130 px wide.
    const qreal checkW = m_current ? 20 + 16 : 16;
    return QRectF(x, r.top(), r.right() - checkW - x, r.height());
}

QString PickerOptionRow::shownLabel() const
{
    // Elided with the metrics of the font drawn, not the widget's own.
    return QFontMetrics(labelFont()).elidedText(text(), Qt::ElideRight, int(labelRect().width()));
}

void PickerOptionRow::paintEvent(QPaintEvent *)
{
    const EchoColors &c = colors();
    const QColor accent = QColor::fromRgba(AppColors::primary);
    const QColor accentLight = QColor::fromRgba(AppColors::secondary);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(12, 2, -12, -2);
    if (m_current) {
        QColor tint = accent;
        tint.setAlphaF(0.12);
        QPainterPath path;
        path.addRoundedRect(r, 12, 12);
        p.fillPath(path, tint);
    }
    if (!m_iconName.isEmpty()) {
        const QPixmap pm
            = AppIcons::pixmap(m_iconName, m_current ? accentLight : c.textSecondary, 20, devicePixelRatioF());
        p.drawPixmap(QPointF(r.left() + 16, r.center().y() - 10), pm);
    }
    p.setFont(labelFont());
    p.setPen(m_current ? accentLight : c.textPrimary);
    p.drawText(labelRect(), Qt::AlignVCenter | Qt::AlignLeft, inOwnDirection(shownLabel()));
    if (m_current) {
        const QPixmap check = AppIcons::pixmap(QStringLiteral("check"), accent, 20, devicePixelRatioF());
        // The check's right edge sits 16 px in from the tinted area, inside the space that
        // labelRect reserved for it.
        p.drawPixmap(QPointF(r.right() - 16 - 20, r.center().y() - 10), check);
    }
}

} // namespace norvel
