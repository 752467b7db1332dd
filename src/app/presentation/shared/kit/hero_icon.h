#pragma once

#include "core/utils/animation_controller.h"

#include <QColor>
#include <QWidget>

namespace norvel {

// The onboarding's page icon: a gradient tile with a soft glow and two rings that grow and fade
// behind it, one loop every 2 s (standing still with reduced motion).
class HeroIcon : public QWidget
{
    Q_OBJECT
public:
    static constexpr int side = 140;

    HeroIcon(const QString &icon, QColor from, QColor to, QWidget *parent = nullptr);

    const AnimationController &animation() const { return m_anim; }
    // Ring diameters and opacities at the current value (A, then B).
    double ringADiameter() const;
    double ringAOpacity() const;
    double ringBDiameter() const;
    double ringBOpacity() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    QString m_icon;
    QColor m_from, m_to;
    AnimationController m_anim{2000};
};

} // namespace norvel
