/*
 * Checks the light and dark theme data against fixed colour values and tests the blending of
 * colour and typography sets. It also checks how the shared theme controller chooses light or dark
 * from its mode and from the platform appearance, which is driven here through environment
 * variables and a refresh call.
 */
#include "core/theme/app_theme.h"
#include "core/theme/platform_appearance.h"
#include "core/theme/theme_controller.h"

#include <QSignalSpy>
#include <QtTest>

using namespace norvel;

class AppThemeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void themesCarryTheirColourRoles()
    {
        const ThemeData light = AppTheme::lightTheme();
        const ThemeData dark = AppTheme::darkTheme();
        QCOMPARE(light.colors.background.rgba(), 0xFFFAFAFAu);
        QCOMPARE(light.colors.navBar.rgba(), 0xFFFFFFFFu);
        QCOMPARE(dark.colors.background.rgba(), 0xFF18181Bu);
        QCOMPARE(dark.colors.navBar.rgba(), 0xFF09090Bu);
        // scaffoldBackground is tied to the background role rather than being a separate value.
        QCOMPARE(light.scaffoldBackground, light.colors.background);
        QCOMPARE(dark.colorScheme.surface.rgba(), 0xFF27272Au);
        QCOMPARE(dark.colorScheme.onPrimary, QColor(Qt::black));
        QCOMPARE(light.colorScheme.onPrimary, QColor(Qt::white));
        QCOMPARE(light.colorScheme.primary.rgba(), 0xFFDC2626u);
        QCOMPARE(dark.bodyMedium.color, dark.colors.textSecondary);
        QCOMPARE(light.titleMedium.size, 20.0);
        QCOMPARE(light.titleMedium.weight, QFont::DemiBold);
        QCOMPARE(light.input.focusedBorder.rgba(), 0xFFDC2626u);
    }

    void colourLerp()
    {
        const EchoColors &a = EchoColors::light();
        const EchoColors &b = EchoColors::dark();
        // lerp at 0 and at 1 returns each end exactly; a target of another type, or nullptr,
        // leaves the source unchanged.
        QVERIFY(a.lerp(&b, 0) == a);
        QVERIFY(a.lerp(&b, 1) == b);
        const AppTypography other;
        QVERIFY(a.lerp(&other, 0.5) == a);
        QVERIFY(a.lerp(nullptr, 0.5) == a);
        const EchoColors mid = a.lerp(&b, 0.5);
        // The light red channel is 0xFA (250) and the dark one 0x18 (24), so (250 + 24 + 1) / 2 is
        // 137 in integer division.
        QCOMPARE(mid.background.red(), (0xFA + 0x18 + 1) / 2);
    }

    void typographyLerp()
    {
        const AppTypography &t = AppTypography::standard();
        QVERIFY(t.lerp(&t, 0.3) == t);
        AppTypography big;
        big.display = 40;
        QCOMPARE(t.lerp(&big, 0.5).display, 36.0);
        QVERIFY(t.lerp(&EchoColors::light(), 0.5) == t);
    }

    void themeFollowsModeAndPlatform()
    {
        // The variable takes effect only once refresh() reads it again into the shared appearance
        // object.
        qputenv("NORVEL_COLOR_SCHEME", "dark");
        PlatformAppearance::instance().refresh();
        auto &ctl = ThemeController::instance();
        QSignalSpy spy(&ctl, &ThemeController::themeChanged);
        ctl.setMode(ThemeMode::system);
        QVERIFY(ctl.current().isDark());
        QCOMPARE(colors().background.rgba(), 0xFF18181Bu);
        // An explicit light mode overrides the dark platform; further down, dark mode likewise
        // overrides a light platform, while system mode follows it.
        ctl.setMode(ThemeMode::light);
        QVERIFY(!ctl.current().isDark());
        qputenv("NORVEL_COLOR_SCHEME", "light");
        PlatformAppearance::instance().refresh();
        ctl.setMode(ThemeMode::dark);
        QVERIFY(ctl.current().isDark());
        ctl.setMode(ThemeMode::system);
        QVERIFY(!ctl.current().isDark());
        // At least three of the four switches flip between light and dark; the first one may find
        // the theme already dark.
        QVERIFY(spy.count() >= 3);
        // Unset so that later refreshes of the shared object in other cases do not see a forced
        // scheme.
        qunsetenv("NORVEL_COLOR_SCHEME");
    }

    void reducedMotionDefaultsOff()
    {
        qunsetenv("NORVEL_REDUCE_MOTION");
        PlatformAppearance::instance().refresh();
        QVERIFY(!PlatformAppearance::instance().reduceMotion());
        qputenv("NORVEL_REDUCE_MOTION", "1");
        PlatformAppearance::instance().refresh();
        QVERIFY(PlatformAppearance::instance().reduceMotion());
        qunsetenv("NORVEL_REDUCE_MOTION");
        // Refreshing once more after unsetting leaves the shared appearance with motion not
        // reduced for the cases that follow.
        PlatformAppearance::instance().refresh();
    }
};

QTEST_GUILESS_MAIN(AppThemeTest)
#include "app_theme_test.moc"
