/*
 * Draws a rounded pill with a small icon and a bold label for a tier, sized to its text, and
 * repaints whenever the theme changes. setTier resolves the label through tierPalette. When no
 * palette exists, the label stays empty, so the chip reports a zero size and paints nothing.
 */
#include "presentation/memories/tier_chip.h"

#include "core/l10n/app_tr.h"
#include "core/l10n/bidi_isolate.h"
#include "core/theme/theme_controller.h"
#include "core/theme/tier_palette.h"
#include "presentation/shared/kit/app_icons.h"

#include <QPainter>

namespace norvel {

namespace {

bool darkTheme()
{
    return ThemeController::instance().current().brightness == Brightness::dark;
}

} // namespace

TierChip::TierChip(const std::optional<QString> &tier, QWidget *parent) : QWidget(parent)
{
    setTier(tier);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void TierChip::setTier(const std::optional<QString> &tier)
{
    m_tier = tier;
    // Only labelKey is read here, so the light palette is enough. paintEvent picks light or dark
    // when it draws.
    const auto palette = tierPalette(tier, false);
    const QString label = palette ? AppTr::t(palette->labelKey) : QString();
    // m_tier is always stored, but relayout and repaint happen only when the visible label
    // changes.
    if (label == m_label)
        return;
    m_label = label;
    updateGeometry();
    update();
}

QFont TierChip::labelFont() const
{
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    return f;
}

QSize TierChip::sizeHint() const
{
    if (isEmpty())
        return QSize(0, 0);
    const QFontMetrics fm(labelFont());
    // Width is 10 px left padding, a 12 px icon, a 5 px gap, the text, and 12 px right padding.
    // For example, a 40 px label gives 79 px. Height is the text height plus 10 px.
    return QSize(10 + 12 + 5 + fm.horizontalAdvance(m_label) + 12, fm.height() + 10);
}

void TierChip::paintEvent(QPaintEvent *)
{
    const auto palette = tierPalette(m_tier, darkTheme());
    if (!palette)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1 px border inside the widget. A radius of half the height
    // rounds both ends fully.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(palette->border, 1));
    p.setBrush(palette->background);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.drawPixmap(QPointF(10, (height() - 12) / 2.0),
                 AppIcons::pixmap(palette->icon, palette->foreground, 12, devicePixelRatioF()));
    p.setFont(labelFont());
    p.setPen(palette->foreground);
    // The text starts at 27 px (10 + 12 + 5), the same offset sizeHint reserves.
    p.drawText(QRectF(27, 0, width() - 27, height()), Qt::AlignVCenter | Qt::AlignLeft, inOwnDirection(m_label));
}

} // namespace norvel
