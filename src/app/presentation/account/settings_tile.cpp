/*
 * Paints one settings row as a rounded, bordered card, with the icon at the left, the elided
 * title, an optional right-aligned value and a chevron at the right edge. The title and value also
 * become the accessible name and description. Colours are looked up from the theme on each paint,
 * so a theme change only has to schedule a repaint.
 */
#include "presentation/account/settings_tile.h"

#include "core/l10n/bidi_isolate.h"
#include "core/theme/echo_colors.h"
#include "core/theme/theme_controller.h"
#include "presentation/shared/kit/app_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace norvel {

SettingsTile::SettingsTile(const QString &iconName, QWidget *parent) : QAbstractButton(parent), m_iconName(iconName)
{
    setCursor(Qt::PointingHandCursor);
    // Colours are not cached here: paintEvent reads them on every paint, so a repaint is enough to
    // follow the new theme.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void SettingsTile::setTitle(const QString &title)
{
    setText(title);
    setAccessibleName(title);
    update();
}

void SettingsTile::setValue(std::optional<QString> value)
{
    // Comparing the optionals skips the repaint when nothing changed; two empty optionals also
    // count as equal.
    if (m_value == value)
        return;
    m_value = std::move(value);
    // An empty optional leaves an empty accessible description.
    setAccessibleDescription(m_value.value_or(QString()));
    update();
}

QSize SettingsTile::sizeHint() const
{
    return QSize(320, 54);
}

void SettingsTile::paintEvent(QPaintEvent *)
{
    const EchoColors &c = colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Insetting by half a pixel puts the 1px border stroke on pixel centres, so it stays sharp and
    // inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(card, 12, 12);
    // While the row is pressed, it is filled with the border colour instead of the surface colour.
    p.fillPath(path, isDown() ? c.border : c.surface);
    p.setPen(QPen(c.border, 1));
    p.drawPath(path);

    const qreal cy = card.center().y();
    qreal x = card.left() + 16;
    p.drawPixmap(QPointF(x, cy - 9), AppIcons::pixmap(m_iconName, c.textTertiary, 18, devicePixelRatioF()));
    x += 18 + 12;
    // The text area ends before the right margin (16), the chevron (16) and a gap of 8.
    const qreal right = card.right() - 16 - 16 - 8;
    p.drawPixmap(QPointF(card.right() - 16 - 16, cy - 8),
                 AppIcons::pixmap(QStringLiteral("chevron_right"), c.textMuted, 16, devicePixelRatioF()));

    QFont valueFont = font();
    valueFont.setPixelSize(15);
    qreal valueW = 0;
    QString value;
    if (m_value) {
        const QFontMetricsF fm(valueFont);
        // The value may take at most half the width between the icon and the text limit. At the
        // default 320px width, x is 46.5 and right is 279.5, so the value is elided to 116.5px.
        value = fm.elidedText(*m_value, Qt::ElideRight, (right - x) / 2);
        valueW = fm.horizontalAdvance(value);
        p.setFont(valueFont);
        p.setPen(c.textTertiary);
        p.drawText(QRectF(right - valueW, card.top(), valueW, card.height()), Qt::AlignVCenter | Qt::AlignRight,
                   inOwnDirection(value));
    }
    QFont titleFont = font();
    titleFont.setPixelSize(17);
    p.setFont(titleFont);
    p.setPen(c.textPrimary);
    // The value is measured first so the title can take whatever width is left, minus an 8px gap.
    const QRectF titleRect(x, card.top(), right - x - valueW - 8, card.height());
    p.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
               inOwnDirection(QFontMetricsF(titleFont).elidedText(text(), Qt::ElideRight, titleRect.width())));
}

} // namespace norvel
