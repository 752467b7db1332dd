/*
 * Tests MicButton and WaveformVisualizer as widgets. The button's sizes scale with the window, and
 * its icon, rings, size and hit area follow setState. The press value animates in and out with the
 * mouse. The platform's reduced-motion setting stops and restarts the button's loops on a live
 * widget. The waveform keeps only the newest amplitudes that fit the width, centres and spaces
 * them, and clamps their heights.
 */
#include "core/theme/platform_appearance.h"
#include "presentation/capture/mic_button.h"
#include "presentation/capture/pulse_ring.h"
#include "presentation/capture/waveform_visualizer.h"

#include <QtTest>

using namespace norvel;

class MicButtonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void looksFollowTheState()
    {
        int taps = 0;
        QWidget window;
        window.resize(700, 900); // scale factor 1.25 by the shorter side
        auto *b = new MicButton([&] { ++taps; }, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(b->scale(), 1.25);
        // At rest the outer diameter is 188 scaled: 188 × 1.25 = 235.
        QCOMPARE(b->outerSize(), 188 * 1.25);
        QCOMPARE(b->iconName(), QStringLiteral("mic"));
        QCOMPARE(b->rings().size(), size_t(2));
        // Idle rings cycle every 2800 ms; in recording they speed up to 2000 ms, as checked below.
        QCOMPARE(b->rings()[0]->duration(), 2800);

        b->setState(true, false);
        // Recording grows the button to 220 × 1.25 = 275, and the button area's integer width is
        // the ceiling of that figure.
        QCOMPARE(b->outerSize(), 220 * 1.25);
        QCOMPARE(b->buttonArea()->width(), int(std::ceil(220 * 1.25)));
        QCOMPARE(b->iconName(), QStringLiteral("pause"));
        QCOMPARE(b->rings()[0]->duration(), 2000);
        QCOMPARE(b->rings()[0]->size(), 220 * 1.25);

        b->setState(true, true); // paused: no rings, play icon, recording size kept
        QVERIFY(b->rings().empty());
        QCOMPARE(b->iconName(), QStringLiteral("play"));
        QCOMPARE(b->outerSize(), 220 * 1.25);

        // A tap on the inner button counts; one on the outer ring does not.
        const QPoint c = b->rect().center();
        QTest::mouseClick(b, Qt::LeftButton, {}, c);
        QCOMPARE(taps, 1);
        // This point is 8 px past the inner button's radius on the same row, so it falls outside
        // the inner button.
        QTest::mouseClick(b, Qt::LeftButton, {}, c + QPoint(int(b->innerSize() / 2) + 8, 0));
        QCOMPARE(taps, 1);
        QTest::mousePress(b, Qt::LeftButton, {}, c);
        // The press value animates rather than jumps, hence QTRY: it climbs to 1 while held and
        // falls back to 0 after release.
        QTRY_COMPARE(b->pressValue(), 1.0);
        QTest::mouseRelease(b, Qt::LeftButton, {}, c);
        QTRY_COMPARE(b->pressValue(), 0.0);
    }

    void reducedMotionStopsTheLoops()
    {
        // The variable only takes effect once PlatformAppearance refreshes, so each change is
        // followed by refresh().
        qputenv("NORVEL_REDUCE_MOTION", "1");
        PlatformAppearance::instance().refresh();
        MicButton b([] {});
        b.show();
        QVERIFY(!b.rotation().isAnimating());
        QVERIFY(!b.breath().isAnimating());
        QCOMPARE(b.breath().value(), 0.0);
        for (const auto &r : b.rings()) {
            QVERIFY(!r->isAnimating());
            // With motion reduced, every ring rests at 0.78 of its size, fully opaque.
            QCOMPARE(r->currentDiameter(), r->size() * 0.78);
            QCOMPARE(r->currentOpacity(), 1.0);
        }
        // Clearing the variable and refreshing restarts the loops on the same button, with no new
        // widget.
        qunsetenv("NORVEL_REDUCE_MOTION");
        PlatformAppearance::instance().refresh();
        QVERIFY(b.rotation().isAnimating());
        QVERIFY(b.rings().front()->isAnimating());
    }

    void waveformShowsTheNewestThatFit_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("bars");
        // Each bar takes 6 px, so 120 px fits 20 and 180 px fits 30. At 600 px the 30 values set
        // the limit, and at 5 px not even one bar fits.
        QTest::newRow("narrow") << 120 << 20;
        QTest::newRow("exact") << 180 << 30;
        QTest::newRow("wide") << 600 << 30;
        QTest::newRow("tiny") << 5 << 0;
    }
    void waveformShowsTheNewestThatFit()
    {
        QFETCH(int, width);
        QFETCH(int, bars);
        WaveformVisualizer w;
        w.resize(width, WaveformVisualizer::bandHeight);
        QList<double> values;
        for (int i = 0; i < 30; ++i)
            values << 4.0 + i;
        w.setAmplitudes(values);
        const QList<double> shown = w.targetHeights();
        QCOMPARE(shown.size(), bars);
        if (bars > 0)
            QCOMPARE(shown.last(), 33.0); // the newest at the right end
        const QList<QRectF> rects = w.barRects();
        if (bars > 1) {
            QCOMPARE(rects[1].left() - rects[0].left(), 6.0);
            QCOMPARE(rects[0].width(), 4.0);
            // Centred: the same space on both sides.
            QCOMPARE(rects.first().left() - 1, width - rects.last().right() - 1);
        }
    }

    void waveformClampsHeights()
    {
        WaveformVisualizer w;
        w.resize(180, WaveformVisualizer::bandHeight);
        QList<double> values(30, 4.0);
        // Heights below 4 are raised to 4 and heights above 48 are cut to 48, so 2 shows as 4 and
        // 60 shows as 48.
        values[28] = 2;
        values[29] = 60;
        w.setAmplitudes(values);
        const QList<QRectF> rects = w.barRects();
        QCOMPARE(rects[29].height(), 48.0);
        QCOMPARE(rects[28].height(), 4.0);
        QCOMPARE(rects[0].height(), 4.0);
        // Bars grow around the band's vertical middle.
        QCOMPARE(rects[29].center().y(), WaveformVisualizer::bandHeight / 2.0);
    }
};

QTEST_MAIN(MicButtonTest)
#include "mic_button_test.moc"
