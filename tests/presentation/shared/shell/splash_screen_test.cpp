/*
 * Tests the splash screen's timing, colours, reduced-motion handling and painted microphone.
 * makeSplash wires a start-up coroutine that sleeps, records when it ended and may throw, and a
 * child factory that counts the widgets it builds. The fadeStarted and handedOver signals record
 * their times on the same clock into a Run. The tests then check that the fade waits for both
 * start-up and the minimum time, that the child comes only after the fade, and that a splash
 * deleted early builds nothing.
 */
#include "core/theme/platform_appearance.h"
#include "core/utils/animation_controller.h"
#include "presentation/shared/shell/splash_screen.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QtTest>

#include <chrono>

using namespace norvel;

namespace {

// Times in ms from the test clock; -1 means the event has not happened.
struct Run
{
    qint64 initDoneAt = -1;
    qint64 fadeAt = -1;
    qint64 handedAt = -1;
    int childrenBuilt = 0;
};

SplashScreen *makeSplash(Run &run, QElapsedTimer &clock, int initMs, bool fails, SplashOptions options)
{
    // Captures run and clock by reference, so both must outlive the splash; each test keeps them
    // on its own stack.
    auto init = [initMs, fails, &run, &clock]() -> QCoro::Task<void> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(initMs));
        run.initDoneAt = clock.elapsed();
        if (fails)
            throw std::runtime_error("start-up failed");
    };
    // Counting builds shows the child is made once, and never when the splash is closed early.
    auto child = [&run](QWidget *parent) -> QWidget * {
        ++run.childrenBuilt;
        return new QLabel(QStringLiteral("root"), parent);
    };
    auto *splash = new SplashScreen(init, child, options);
    QObject::connect(splash, &SplashScreen::fadeStarted, [&] { run.fadeAt = clock.elapsed(); });
    QObject::connect(splash, &SplashScreen::handedOver, [&] { run.handedAt = clock.elapsed(); });
    return splash;
}

} // namespace

class SplashScreenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        qunsetenv("NORVEL_COLOR_SCHEME");
        qunsetenv("NORVEL_REDUCE_MOTION");
        PlatformAppearance::instance().refresh();
    }

    // The fade starts when both start-up and the minimum time are over; the child comes after the fade,
    // whatever start-up did.
    void handsOverAfterStartUpMinimumAndFade_data()
    {
        QTest::addColumn<int>("initMs");
        QTest::addColumn<bool>("fails");
        QTest::newRow("quick start-up waits for the minimum") << 10 << false;
        QTest::newRow("slow start-up: fade right after it") << 500 << false;
        QTest::newRow("failing start-up still hands over") << 10 << true;
        QTest::newRow("slow failing start-up") << 450 << true;
    }
    void handsOverAfterStartUpMinimumAndFade()
    {
        QFETCH(int, initMs);
        QFETCH(bool, fails);
        Run run;
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<SplashScreen> splash(makeSplash(run, clock, initMs, fails, {300, 150, true}));
        splash->resize(400, 600);
        splash->show();
        QVERIFY(!splash->isReady());

        // With initMs 10 the fade must wait until at least 300; with initMs 500 it can only come
        // after the start-up ends near 500.
        QTRY_VERIFY_WITH_TIMEOUT(run.fadeAt >= 0, 3000);
        QVERIFY(run.initDoneAt >= 0);
        QVERIFY2(run.fadeAt >= std::max<qint64>(run.initDoneAt, 300), qPrintable(QString::number(run.fadeAt)));
        QCOMPARE(run.childrenBuilt, 0); // never before the fade has finished
        QTRY_VERIFY_WITH_TIMEOUT(splash->isReady(), 3000);
        // The fade ran before the hand-over; a loaded machine's coarse timers make the exact length unreliable.
        QVERIFY2(run.handedAt - run.fadeAt >= 100, qPrintable(QString::number(run.handedAt - run.fadeAt)));
        QCOMPARE(run.childrenBuilt, 1);
        QVERIFY(splash->childView()->isVisible());
        QCOMPARE(splash->fadeController().value(), 1.0);
    }

    void closedSplashNeverBuildsTheChild()
    {
        Run run;
        QElapsedTimer clock;
        clock.start();
        // Start-up takes 50 ms, so deleting the splash at 20 ms ends it while start-up is still
        // sleeping.
        auto *splash = makeSplash(run, clock, 50, false, {100, 50, true});
        splash->show();
        QTest::qWait(20);
        delete splash;
        // The 300 ms wait is longer than start-up plus the 100 ms minimum, so a build or fade left
        // running would have shown up.
        QTest::qWait(300);
        QCOMPARE(run.childrenBuilt, 0);
        QCOMPARE(run.fadeAt, -1);
    }

    void coloursFollowThePlatform_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("subtitle");
        QTest::addColumn<QColor>("track");
        QTest::newRow("dark") << "dark" << QColor(0x18181B) << QColor(0x71717A) << QColor(0x27272A);
        QTest::newRow("light") << "light" << QColor(0xFFFFFF) << QColor(0xA1A1AA) << QColor(0xE4E4E7);
    }
    void coloursFollowThePlatform()
    {
        QFETCH(QString, scheme);
        QFETCH(QColor, background);
        QFETCH(QColor, subtitle);
        QFETCH(QColor, track);
        qputenv("NORVEL_COLOR_SCHEME", scheme.toUtf8());
        PlatformAppearance::instance().refresh();
        const SplashScreen::Palette p = SplashScreen::paletteFor(scheme == "dark");
        QCOMPARE(p.background, background);
        QCOMPARE(p.subtitle, subtitle);
        QCOMPARE(p.track, track);

        Run run;
        QElapsedTimer clock;
        clock.start();
        // A 5000 ms minimum keeps the splash on its first screen while it is grabbed.
        std::unique_ptr<SplashScreen> splash(makeSplash(run, clock, 10, false, {5000, 500, false}));
        splash->resize(400, 600);
        const QImage img = splash->grab().toImage();
        QCOMPARE(img.pixelColor(3, 3), background);
        // A corner pixel and one near the bottom middle must both be the plain background of the
        // scheme.
        QCOMPARE(img.pixelColor(200, img.height() - 3), background);
    }

    // Reduced motion stills the rings and the waves; the entrance and the progress bar still run.
    void reducedMotionStillsTheLoops()
    {
        qputenv("NORVEL_REDUCE_MOTION", "1");
        PlatformAppearance::instance().refresh();
        Run run;
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<SplashScreen> splash(makeSplash(run, clock, 10, false, {5000, 500, true}));
        splash->show();
        QTest::qWait(100);
        // Only the looping pulse and wave controllers stop; they must also rest at value 0.
        QVERIFY(!splash->pulseController().isAnimating());
        QVERIFY(!splash->waveController().isAnimating());
        QCOMPARE(splash->pulseController().value(), 0.0);
        QCOMPARE(splash->waveController().value(), 0.0);
        QVERIFY(splash->entranceController().isAnimating());
        QVERIFY(splash->progressController().isAnimating());

        qunsetenv("NORVEL_REDUCE_MOTION");
        PlatformAppearance::instance().refresh();
        // changed() is emitted by hand so the splash reacts at once and the two checks below need
        // no wait.
        Q_EMIT PlatformAppearance::instance().changed();
        QVERIFY(splash->pulseController().isAnimating());
        QVERIFY(splash->waveController().isAnimating());
    }

    // The painted microphone: the capsule sits in the middle of the 48-unit grid.
    void micIconPaintsTheCapsule()
    {
        // A 96 px image is the 48-unit grid at scale 2, so grid point (24, 18) is pixel (48, 36).
        QImage img(96, 96, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            SplashScreen::paintMicIcon(p, 96, 0.0);
        }
        const QColor capsule = img.pixelColor(48, 36); // (24, 18) on the grid
        // The capsule is painted fully opaque and mostly red there.
        QVERIFY(capsule.alpha() == 255 && capsule.red() > 200 && capsule.green() < 140);
        // The corner is left unpainted.
        QCOMPARE(img.pixelColor(2, 2).alpha(), 0);
    }
};

QTEST_MAIN(SplashScreenTest)
#include "splash_screen_test.moc"
