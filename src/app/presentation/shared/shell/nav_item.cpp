/*
 * A bottom-bar cell that paints its own icon and label, and holds an invisible child block sized
 * to the icon-and-label area so a tour can anchor to it. resizeEvent places that block and
 * paintEvent draws relative to its geometry, so painting relies on a resize having happened first.
 * Selection swaps the muted icon for a gradient one and fades the label colour over 200 ms. A tap
 * is a left press followed by a release inside the cell, which then calls the stored callback.
 */
#include "presentation/shared/shell/nav_item.h"

#include "core/theme/theme_controller.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/gradient_icon.h"
#include "services/tutorial_keys.h"

#include <QMouseEvent>
#include <QPainter>

namespace norvel {

namespace {
constexpr int padV = 12;
constexpr int gap = 4;
constexpr QRgb gradientFrom = AppColors::primary;
constexpr QRgb gradientTo = AppColors::purple600;
constexpr QRgb selectedLabel = AppColors::secondary;
} // namespace

NavItem::NavItem(const QString &anchorKey, const QString &icon, const QString &label, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_label(label)
{
    setCursor(Qt::PointingHandCursor);
    m_block = new QWidget(this);
    // The block ignores the mouse, so presses over the icon or label still reach this widget and a
    // tap anywhere in the cell counts.
    m_block->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_block->setObjectName(anchorKey);
    TutorialKeys::attach(anchorKey, m_block);

    // The first colour is set directly, without a fade.
    m_labelColor = targetLabelColor();
    m_colorAnim.setDuration(200);
    connect(&m_colorAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_labelColor = v.value<QColor>();
        update();
    });
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, [this] {
        // The fade's end value was taken from the old theme, so a running fade is dropped and the
        // colour jumps to the new theme's target.
        m_colorAnim.stop();
        m_labelColor = targetLabelColor();
        update();
    });
}

QColor NavItem::targetLabelColor() const
{
    return m_selected ? QColor::fromRgba(selectedLabel) : colors().textMuted;
}

QFont NavItem::labelFont() const
{
    QFont f = font();
    f.setPixelSize(labelSize);
    f.setWeight(m_selected ? QFont::DemiBold : QFont::Medium);
    return f;
}

void NavItem::setSelected(bool selected)
{
    // A repeated call does nothing and does not restart the fade.
    if (m_selected == selected)
        return;
    m_selected = selected;
    m_colorAnim.stop();
    // The fade starts from the colour on screen, so reversing the selection mid-fade continues
    // smoothly instead of jumping.
    m_colorAnim.setStartValue(m_labelColor);
    m_colorAnim.setEndValue(targetLabelColor());
    m_colorAnim.start();
    update();
}

void NavItem::setLabel(const QString &label)
{
    m_label = label;
    updateGeometry();
    update();
}

QSize NavItem::blockSize() const
{
    const QFontMetrics fm(labelFont());
    // Width is the wider of icon and label, and height is icon, gap and one text line; for
    // example, a 30 px label with 14 px line height gives 30×40.
    return {std::max(iconSize, fm.horizontalAdvance(m_label)), iconSize + gap + fm.height()};
}

QSize NavItem::sizeHint() const
{
    const QSize b = blockSize();
    // The block plus 16 px of horizontal slack and padV above and below: 30×40 becomes 46×64.
    return {b.width() + 16, b.height() + 2 * padV};
}

void NavItem::resizeEvent(QResizeEvent *)
{
    const QSize b = blockSize();
    // The block is centred horizontally and starts padV from the top.
    m_block->setGeometry((width() - b.width()) / 2, padV, b.width(), b.height());
}

void NavItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect block = m_block->geometry();
    // The icon is centred on the block, then moved one pixel right.
    const QPoint iconPos(block.center().x() - iconSize / 2 + 1, block.top());
    const qreal dpr = devicePixelRatioF();
    const QPixmap icon = m_selected ? gradientIcon(m_icon, iconSize, QColor::fromRgba(gradientFrom),
                                                   QColor::fromRgba(gradientTo), Qt::Horizontal, dpr)
                                    : AppIcons::pixmap(m_icon, colors().textMuted, iconSize, dpr);
    p.drawPixmap(iconPos, icon);
    p.setFont(labelFont());
    p.setPen(m_labelColor);
    // The text rectangle spans the whole cell width, so a label wider than the block is still
    // centred on the cell.
    p.drawText(QRect(0, block.top() + iconSize + gap, width(), block.height() - iconSize - gap),
               Qt::AlignHCenter | Qt::AlignTop, m_label);
}

void NavItem::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        m_pressed = true;
}

void NavItem::mouseReleaseEvent(QMouseEvent *e)
{
    // A drag that ends outside the cell is not a tap. A release of any button clears the pressed
    // state.
    const bool tap = m_pressed && rect().contains(e->position().toPoint());
    m_pressed = false;
    if (tap && m_onTap)
        m_onTap();
}

} // namespace norvel
