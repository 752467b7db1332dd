#include "core/utils/deployment.h"
#include "core/utils/preference_keys.h"
#include "library_fixture.h"
#include "memory_secure_store.h"
#include "presentation/shared/shell/norvel_app.h"
#include "presentation/shared/shell/tour_overlay.h"
#include "presentation/shared/shell/window_state.h"
#include "services/tutorial_keys.h"
#include "services/tutorial_service.h"

#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace norvel;
using namespace norvel::test;

namespace {
QString identity(const QString &key)
{
    return key;
}

// A window with the three controls of the main tour's Record-tab steps.
struct Window
{
    QWidget window;
    QPushButton *mic;
    QPushButton *mode;
    QPushButton *notes;
    Window()
    {
        auto *l = new QVBoxLayout(&window);
        mic = new QPushButton(QStringLiteral("mic"), &window);
        mic->setFixedSize(120, 120);
        mode = new QPushButton(QStringLiteral("mode"), &window);
        notes = new QPushButton(QStringLiteral("notes"), &window);
        l->addWidget(mode);
        l->addWidget(mic);
        l->addWidget(notes);
        TutorialKeys::attach(TutorialKeys::micButton, mic);
        TutorialKeys::attach(TutorialKeys::modeSelector, mode);
        TutorialKeys::attach(TutorialKeys::navMemories, notes);
        window.resize(400, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QPoint centreOf(QWidget *w) const { return w->mapTo(&window, w->rect().center()); }
};

// A click as the window system delivers it: to whatever widget is under the pointer.
void clickAt(QWidget *window, QPoint pos)
{
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, pos);
}
} // namespace

class TourOverlayTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<TutorialService> m_tutorial;

private Q_SLOTS:
    void initTestCase()
    {
        // The Record tab starts the speech-model download: keep it off the internet.
        qputenv("NORVEL_WHISPER_MODEL_URL", "http://127.0.0.1:9/ggml-base.bin");
        Deployment::reload();
    }

    void init()
    {
        TourOverlay::install();
        m_tutorial = std::make_unique<TutorialService>();
    }

    // A click on the highlighted microphone only moves the tour on; the control never sees it.
    void clickOnTheHighlightNeverReachesTheControl()
    {
        MemorySecureStoreGuard guard;
        Window w;
        QSignalSpy micClicks(w.mic, &QPushButton::clicked);
        QSignalSpy modeClicks(w.mode, &QPushButton::clicked);
        bool finished = false;
        m_tutorial->showMainTour(
            &w.window, [&] { finished = true; }, identity);
        TourOverlay *overlay = TourOverlay::current(&w.window);
        QVERIFY(overlay);
        QCOMPARE(overlay->stepCount(), 3);
        QCOMPARE(overlay->step().anchor, TutorialKeys::micButton);
        // The cut-out surrounds the control with 10 of space and the shade covers the rest.
        const QRectF hl = overlay->highlightRect();
        QVERIFY(hl.contains(QRectF(w.mic->geometry())));
        QCOMPARE(hl.width(), 140.0);
        QCOMPARE(w.window.childAt(w.centreOf(w.mic)), static_cast<QWidget *>(overlay));

        clickAt(&w.window, w.centreOf(w.mic));
        QCOMPARE(overlay->currentStep(), 1);
        // Keys meant for a focused control are held back as well.
        w.mic->setFocus();
        QTest::keyClick(w.mic, Qt::Key_Space);
        clickAt(&w.window, w.centreOf(w.mode)); // on the highlighted mode selector
        QCOMPARE(overlay->currentStep(), 2);
        clickAt(&w.window, QPoint(5, 5)); // on the shade
        QVERIFY(finished);
        QCOMPARE(micClicks.count(), 0);
        QCOMPARE(modeClicks.count(), 0);
        QVERIFY(m_tutorial->mainCompleted);
        QTRY_COMPARE(guard.store->entries.value(PrefKeys::tutorialMainCompleted), QStringLiteral("true"));
        QTRY_VERIFY(!TourOverlay::current(&w.window));

        // With the tour gone the controls work again.
        QTRY_VERIFY(!w.window.findChild<TourOverlay *>());
        clickAt(&w.window, w.centreOf(w.mic));
        QCOMPARE(micClicks.count(), 1);
    }

    void skipCompletesWithoutTheFinishCallback()
    {
        MemorySecureStoreGuard guard;
        Window w;
        bool finished = false;
        m_tutorial->showMainTour(
            &w.window, [&] { finished = true; }, identity);
        TourOverlay *overlay = TourOverlay::current(&w.window);
        QVERIFY(overlay);
        QCOMPARE(overlay->skipButton()->text(), QStringLiteral("skip"));
        QVERIFY(overlay->skipButton()->geometry().right() > w.window.width() / 2);
        QVERIFY(overlay->skipButton()->geometry().bottom() > w.window.height() / 2);
        clickAt(&w.window, overlay->skipButton()->geometry().center());
        QVERIFY(!finished);
        QVERIFY(m_tutorial->mainCompleted);
        QTRY_COMPARE(guard.store->entries.value(PrefKeys::tutorialMainCompleted), QStringLiteral("true"));
        QVERIFY(!TourOverlay::current(&w.window));
    }

    // Over the whole program in German, the skip button stays clear of the cut-out and of the step's text at
    // every step, inside the window: its long label shows whole, also when the cut-out is the More cell at
    // the bottom right where the button belongs.
    void skipStaysClearOfTheCutOut_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("phone") << QSize(430, 932);
        QTest::newRow("framed on 1024x700") << QSize(1022, 673);
        QTest::newRow("default") << WindowState::defaultSize;
    }
    void skipStaysClearOfTheCutOut()
    {
        QFETCH(QSize, size);
        MemorySecureStoreGuard guard;
        guard.store->entries.insert(PrefKeys::onboardingSeen, QStringLiteral("true"));
        guard.store->entries.insert(PrefKeys::appUiLanguage, QStringLiteral("de"));
        LibraryFixture lib;
        QMainWindow window;
        window.setCentralWidget(new NorvelApp(*lib.container));
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(TourOverlay::current(&window), 5000);
        TourOverlay *overlay = TourOverlay::current(&window);
        QCOMPARE(overlay->stepCount(), 5);
        for (int step = 0; step < overlay->stepCount(); ++step) {
            QCOMPARE(overlay->currentStep(), step);
            const QRect skip = overlay->skipButton()->geometry();
            const QRectF cutOut = overlay->highlightRect();
            QVERIFY(!cutOut.isEmpty());
            QVERIFY2(!cutOut.intersects(skip) && !overlay->textBlock()->geometry().intersects(skip)
                         && overlay->rect().contains(skip),
                     qPrintable(QStringLiteral("step %1: skip %2,%3 %4x%5, cut-out %6,%7 %8x%9")
                                    .arg(step)
                                    .arg(skip.x())
                                    .arg(skip.y())
                                    .arg(skip.width())
                                    .arg(skip.height())
                                    .arg(cutOut.x())
                                    .arg(cutOut.y())
                                    .arg(cutOut.width())
                                    .arg(cutOut.height())));
            overlay->next();
        }
        QTRY_VERIFY(!TourOverlay::current(&window));
    }

    // The text block sits on the side the step names.
    void textFollowsTheStepSide()
    {
        MemorySecureStoreGuard guard;
        Window w;
        m_tutorial->showMainTour(&w.window, {}, identity);
        TourOverlay *overlay = TourOverlay::current(&w.window);
        QVERIFY(overlay);
        QVERIFY(overlay->textBlock()->geometry().bottom() <= overlay->highlightRect().top() + 1); // above the mic
        overlay->next();
        QVERIFY(overlay->textBlock()->geometry().top() >= overlay->highlightRect().bottom() - 1); // below the mode
        overlay->skip();
    }

    // The step's text sits on a card of its own: nothing of the page under it shows through.
    void textSitsOnACard()
    {
        MemorySecureStoreGuard guard;
        Window w;
        w.window.setAutoFillBackground(true);
        m_tutorial->showMainTour(&w.window, {}, identity);
        TourOverlay *overlay = TourOverlay::current(&w.window);
        QVERIFY(overlay);
        const QRect card = overlay->textBlock()->geometry();
        QVERIFY(card.left() >= TourOverlay::cardMargin && card.right() < w.window.width() - TourOverlay::cardMargin);
        const QPoint inside(card.left() + 8, card.center().y());
        const auto under = [&](Qt::GlobalColor page) {
            QPalette pal = w.window.palette();
            pal.setColor(QPalette::Window, page);
            w.window.setPalette(pal);
            return w.window.grab().toImage().pixelColor(inside);
        };
        QCOMPARE(under(Qt::white), under(Qt::black));
        overlay->skip();
    }
};

QTEST_MAIN(TourOverlayTest)
#include "tour_overlay_test.moc"
