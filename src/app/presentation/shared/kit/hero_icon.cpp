/*
 * Draws an animated hero icon: two outline rings pulse behind a glowing gradient tile that has a
 * white icon at its centre. The AnimationController's value drives the ring sizes and opacities,
 * and each change of that value repaints the widget. The motion preference is applied again at
 * construction, on each show and whenever the platform appearance changes. The ring getters are
 * public, so the current ring geometry can be read without painting.
 */
#include "presentation/shared/kit/hero_icon.h"

#include "core/theme/app_colors.h"
#include "core/theme/platform_appearance.h"
#include "presentation/shared/kit/app_icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace norvel {

namespace {
constexpr double tileSide = 88;
}

HeroIcon::HeroIcon(const QString &icon, QColor from, QColor to, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_from(std::move(from)), m_to(std::move(to))
{
    setFixedSize(side, side);
    connect(&m_anim, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this,
            [this] { applyMotionPreference(m_anim); });
    applyMotionPreference(m_anim);
}

void HeroIcon::showEvent(QShowEvent *)
{
    applyMotionPreference(m_anim);
}

double HeroIcon::ringADiameter() const
{
    // Ring A grows from 85% to 100% of 130 px (110.5 to 130) as the value goes from 0 to 1, while
    // its opacity falls from 0.4 to 0.
    return 130 * (0.85 + 0.15 * m_anim.value());
}

double HeroIcon::ringAOpacity() const
{
    return 0.4 * (1 - m_anim.value());
}

double HeroIcon::ringBDiameter() const
{
    // Ring B runs 0.3 of a cycle ahead and wraps: at value 0.8, w is 0.1, which gives 86.5 px at
    // opacity 0.27.
    const double w = std::fmod(m_anim.value() + 0.3, 1.0);
    return 100 * (0.85 + 0.15 * w);
}

double HeroIcon::ringBOpacity() const
{
    const double w = std::fmod(m_anim.value() + 0.3, 1.0);
    return 0.3 * (1 - w);
}

void HeroIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(side / 2.0, side / 2.0);
    // Each ring's outline alpha is multiplied by the animated painter opacity; save and restore
    // keep that opacity off the glow and tile drawn later.
    const auto ring = [&](double d, double outlineAlpha, double opacity) {
        QColor col = m_from;
        col.setAlphaF(outlineAlpha);
        p.save();
        p.setOpacity(opacity);
        p.setPen(QPen(col, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, d / 2, d / 2);
        p.restore();
    };
    ring(ringADiameter(), 0.2, ringAOpacity());
    ring(ringBDiameter(), 0.15, ringBOpacity());

    // Glow in the first colour, then the tile.
    const QRectF tile(c.x() - tileSide / 2, c.y() - tileSide / 2, tileSide, tileSide);
    QColor glow = m_from;
    glow.setAlphaF(0.3);
    QColor clear = glow;
    clear.setAlpha(0);
    // The glow is centred 6 px below the tile with a 66 px radius; it stays solid out to 55% of
    // that (about 36 px) and then fades to clear.
    QRadialGradient rg(c + QPointF(0, 6), tileSide * 0.75);
    rg.setColorAt(0.55, glow);
    rg.setColorAt(1, clear);
    p.setPen(Qt::NoPen);
    p.setBrush(rg);
    p.drawEllipse(c + QPointF(0, 6), tileSide * 0.75, tileSide * 0.75);
    QLinearGradient g(tile.topLeft(), tile.bottomRight());
    g.setColorAt(0, m_from);
    g.setColorAt(1, m_to);
    p.setBrush(g);
    p.drawRoundedRect(tile, 26, 26);
    const int icon = 40;
    p.drawPixmap(QPointF(c.x() - icon / 2.0, c.y() - icon / 2.0),
                 AppIcons::pixmap(m_icon, QColor::fromRgba(AppColors::white), icon, devicePixelRatioF()));
}

} // namespace norvel
