/*
 * Checks that applyMotionPreference starts, stops or leaves alone an AnimationController according
 * to the reduce-motion setting. The helper toggles that setting through an environment variable
 * and a refresh of the shared appearance object.
 */
#include "core/theme/platform_appearance.h"
#include "core/utils/animation_controller.h"

#include <QtTest>

using namespace norvel;

class AnimationControllerTest : public QObject
{
    Q_OBJECT

    static void setReduceMotion(const char *v)
    {
        if (v)
            qputenv("NORVEL_REDUCE_MOTION", v);
        else
            qunsetenv("NORVEL_REDUCE_MOTION");
        PlatformAppearance::instance().refresh();
    }

private Q_SLOTS:
    // Clears the setting after each case so a reduced-motion state never carries into the next
    // one.
    void cleanup() { setReduceMotion(nullptr); }

    void reducedMotionStopsAndRestsAtStart()
    {
        AnimationController c(200);
        applyMotionPreference(c);
        QVERIFY(c.isAnimating());
        // QTRY_VERIFY runs the event loop until the value moves off 0, which proves the loop is
        // really running.
        QTRY_VERIFY(c.value() > 0);
        setReduceMotion("1");
        applyMotionPreference(c);
        QVERIFY(!c.isAnimating());
        QCOMPARE(c.value(), 0.0);
        // "0" counts as not reduced, so the same call starts the loop again.
        setReduceMotion("0");
        applyMotionPreference(c);
        QVERIFY(c.isAnimating());
    }

    void runningLoopIsLeftAlone()
    {
        AnimationController c(1000);
        applyMotionPreference(c);
        QTRY_VERIFY(c.value() > 0.05);
        const double before = c.value();
        applyMotionPreference(c); // a rebuild must not restart the loop
        // A restart would pull the value back toward 0, so an unchanged or larger value shows the
        // loop kept going.
        QVERIFY(c.value() >= before);
    }

    void reverseRunsBackAndForth()
    {
        // Going back means small falling steps, not the jump from 1 to 0 of a plain loop.
        AnimationController c(200);
        applyMotionPreference(c, true);
        bool fell = false;
        double last = 0;
        connect(&c, &AnimationController::valueChanged, this, [&](double v) {
            if (v < last && last - v < 0.5)
                fell = true;
            last = v;
        });
        QTRY_VERIFY(fell);
        QVERIFY(c.isAnimating());
    }
};

QTEST_GUILESS_MAIN(AnimationControllerTest)
#include "animation_controller_test.moc"
