#pragma once

#include <QObject>
#include <QVariantAnimation>

namespace norvel {

// A value running from 0 to 1 over a duration, which views read while painting. Looping views drive
// it through applyMotionPreference so the reduced-motion wish is honoured.
class AnimationController : public QObject
{
    Q_OBJECT
public:
    explicit AnimationController(int durationMs, QObject *parent = nullptr);

    double value() const { return m_value; }
    void setValue(double v);
    bool isAnimating() const;
    int duration() const;

    // Loops from 0 to 1 again and again, or back and forth when reverse is true.
    void repeat(bool reverse = false);
    void forward();
    void stop();

Q_SIGNALS:
    void valueChanged(double value);

private:
    QVariantAnimation m_anim;
    double m_value = 0;
    bool m_pingPong = false;
};

// The reduced-motion wish of the platform (see PlatformAppearance).
struct MotionQuery
{
    static bool reduceMotion();
};

// Called from the build of every view that owns a looping animation: stops it and rests it at its
// start when motion is reduced, else starts it repeating unless it already runs.
void applyMotionPreference(AnimationController &controller, bool reverse = false);

} // namespace norvel
