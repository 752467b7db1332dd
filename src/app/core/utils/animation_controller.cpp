/*
 * Wraps a QVariantAnimation that runs from 0 to 1 and mirrors each step into a cached value with
 * its own signal, so views can read value() while painting. repeat, forward and stop drive the
 * animation. applyMotionPreference chooses among them using the platform's reduced-motion wish.
 */
#include "core/utils/animation_controller.h"

#include "core/theme/platform_appearance.h"

namespace norvel {

AnimationController::AnimationController(int durationMs, QObject *parent) : QObject(parent)
{
    m_anim.setStartValue(0.0);
    m_anim.setEndValue(1.0);
    m_anim.setDuration(durationMs);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_value = v.toDouble();
        Q_EMIT valueChanged(m_value);
    });
    // In ping-pong mode each new loop flips the direction, so values go 0 to 1, then 1 to 0, and
    // so on.
    connect(&m_anim, &QAbstractAnimation::currentLoopChanged, this, [this](int) {
        if (m_pingPong)
            m_anim.setDirection(m_anim.direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                  : QAbstractAnimation::Forward);
    });
}

int AnimationController::duration() const
{
    return m_anim.duration();
}

bool AnimationController::isAnimating() const
{
    return m_anim.state() == QAbstractAnimation::Running;
}

void AnimationController::setValue(double v)
{
    // Writes only the cached value; a running animation overwrites it on its next step.
    if (m_value == v)
        return;
    m_value = v;
    Q_EMIT valueChanged(v);
}

void AnimationController::repeat(bool reverse)
{
    m_anim.stop();
    m_pingPong = reverse;
    // The direction is reset to forward because ping-pong may have left it running backward.
    m_anim.setDirection(QAbstractAnimation::Forward);
    m_anim.setLoopCount(-1);
    m_anim.start();
}

void AnimationController::forward()
{
    m_anim.stop();
    m_pingPong = false;
    m_anim.setDirection(QAbstractAnimation::Forward);
    m_anim.setLoopCount(1);
    m_anim.start();
}

void AnimationController::stop()
{
    m_anim.stop();
}

bool MotionQuery::reduceMotion()
{
    return PlatformAppearance::instance().reduceMotion();
}

void applyMotionPreference(AnimationController &controller, bool reverse)
{
    if (MotionQuery::reduceMotion()) {
        if (controller.isAnimating())
            controller.stop();
        if (controller.value() != 0)
            controller.setValue(0);
        return;
    }
    // An animation that is already running keeps its current reverse setting.
    if (!controller.isAnimating())
        controller.repeat(reverse);
}

} // namespace norvel
