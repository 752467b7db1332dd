/*
 * Checks Responsive's breakpoints. Screen type, padding, font scale and maximum content width
 * follow the width alone, while scaleFactor follows the shorter side, so the two can disagree for
 * one size.
 */
#include "core/utils/responsive.h"

#include <QtTest>

#include <cmath>

using namespace norvel;

class ResponsiveTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classByWidth_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("padding");
        QTest::addColumn<double>("fontScale");
        QTest::addColumn<double>("maxWidth");
        // Width below 600 is a phone, 600 up to 1024 a tablet, and 1024 and up a desktop. Each
        // type has its own padding, font scale and maximum content width, which is unbounded only
        // for phones.
        QTest::newRow("599.9") << QSizeF(599.9, 900) << int(ScreenType::phone) << 16.0 << 1.0 << Responsive::unbounded;
        QTest::newRow("600") << QSizeF(600, 900) << int(ScreenType::tablet) << 40.0 << 1.15 << 840.0;
        QTest::newRow("1023.9") << QSizeF(1023.9, 900) << int(ScreenType::tablet) << 40.0 << 1.15 << 840.0;
        QTest::newRow("1024") << QSizeF(1024, 900) << int(ScreenType::desktop) << 48.0 << 1.25 << 900.0;
        QTest::newRow("390x844") << QSizeF(390, 844) << int(ScreenType::phone) << 16.0 << 1.0 << Responsive::unbounded;
        QTest::newRow("1280x800") << QSizeF(1280, 800) << int(ScreenType::desktop) << 48.0 << 1.25 << 900.0;
    }
    void classByWidth()
    {
        QFETCH(QSizeF, size);
        QFETCH(int, type);
        QFETCH(double, padding);
        QFETCH(double, fontScale);
        QFETCH(double, maxWidth);
        QCOMPARE(int(Responsive::screenType(size)), type);
        QCOMPARE(Responsive::isPhone(size), type == int(ScreenType::phone));
        QCOMPARE(Responsive::horizontalPadding(size), padding);
        QCOMPARE(Responsive::fontScale(size), fontScale);
        // An unbounded width is checked with isinf instead of being compared as a number.
        if (std::isinf(maxWidth))
            QVERIFY(std::isinf(Responsive::contentMaxWidth(size)));
        else
            QCOMPARE(Responsive::contentMaxWidth(size), maxWidth);
    }

    void scaleByShorterSide_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("scale");
        // A shorter side under 380 gives 0.75, under 600 gives 1.0, under 900 gives 1.25, and
        // otherwise 1.4. Rows put the shorter side in either the width or the height.
        QTest::newRow("379.9") << QSizeF(1200, 379.9) << 0.75;
        QTest::newRow("380") << QSizeF(380, 1200) << 1.0;
        QTest::newRow("599.9") << QSizeF(599.9, 599.9) << 1.0;
        QTest::newRow("600") << QSizeF(600, 2000) << 1.25;
        QTest::newRow("899.9") << QSizeF(1400, 899.9) << 1.25;
        QTest::newRow("900") << QSizeF(900, 900) << 1.4;
        // 700 wide is a tablet by width, but its shorter side of 360 puts its scale at 0.75.
        QTest::newRow("700x360 tablet yet small") << QSizeF(700, 360) << 0.75;
        QTest::newRow("390x844") << QSizeF(390, 844) << 1.0;
        QTest::newRow("1280x800") << QSizeF(1280, 800) << 1.25;
    }
    void scaleByShorterSide()
    {
        QFETCH(QSizeF, size);
        QFETCH(double, scale);
        QCOMPARE(Responsive::scaleFactor(size), scale);
    }
};

QTEST_GUILESS_MAIN(ResponsiveTest)
#include "responsive_test.moc"
