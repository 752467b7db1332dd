/*
 * Drives the onboarding screen as a user would and checks where it lands. The Screen fixture owns
 * the provider container, counts completion callbacks and shows the screen at 420x860. drag()
 * swipes the current page and settle() waits for a page to come to rest. The tests cover the
 * consent page as the only way in, paging with Continue, Back and Skip up to completion, and the
 * completion flag in the in-memory store, also when writing it fails. They also check that wrapped
 * labels keep every line across languages and window widths, and that the hero icon stays still
 * under reduced motion.
 */
#include "config/cloud_ai_consent_provider.h"
#include "core/l10n/app_tr.h"
#include "core/theme/platform_appearance.h"
#include "core/utils/preference_keys.h"
#include "core/utils/provider_container.h"
#include "memory_secure_store.h"
#include "presentation/shared/kit/hero_icon.h"
#include "presentation/shared/kit/page_dots.h"
#include "presentation/shared/shell/onboarding_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {
struct Screen
{
    ProviderContainer container;
    int completed = 0;
    // Declared after container and completed, so both exist when the screen's constructor runs;
    // each completion the screen reports adds one to completed, which tests compare against 0 or
    // 1.
    OnboardingScreen screen{container, [this] { ++completed; }};
    Screen()
    {
        screen.resize(420, 860);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
    }
    void drag(int dx)
    {
        // The drag goes to the widget of the page now showing, since that widget is the one that
        // receives the gesture.
        QWidget *page = screen.pageWidget(screen.page());
        const QPoint from(page->width() / 2, 60);
        QTest::mousePress(page, Qt::LeftButton, {}, from);
        // Ten evenly spaced moves: for dx = -300 the pointer goes to -30, -60, … -300 from the
        // press point before the release at from + dx.
        for (int i = 1; i <= 10; ++i) {
            // Built by hand so each move carries Qt::LeftButton as held, which makes the sequence
            // a drag and not a hover.
            QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx * i / 10, 0)),
                             page->mapToGlobal(QPointF(from + QPoint(dx * i / 10, 0))), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(page, &move);
        }
        QTest::mouseRelease(page, Qt::LeftButton, {}, from + QPoint(dx, 0));
    }
    // Both must match: page() can switch before the animation ends, and pagerPosition() only
    // equals the page once the pager has come to rest.
    void settle(int page) { QTRY_VERIFY(screen.page() == page && screen.pagerPosition() == page); }
};
} // namespace

class OnboardingScreenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Page 0 can only be left through Accept or Decline; each stores the decision and moves to page 1.
    void consentPageIsTheOnlyWayIn_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accept") << true;
        QTest::newRow("decline") << false;
    }
    void consentPageIsTheOnlyWayIn()
    {
        QFETCH(bool, accept);
        // Gives this test an in-memory store, whose entries are read below to see what the screen
        // wrote.
        MemorySecureStoreGuard guard;
        Screen s;
        QCOMPARE(s.screen.page(), 0);
        QVERIFY(!s.screen.skipButton()->isVisible());
        QVERIFY(!s.screen.bottomBar()->isVisible());
        s.drag(-300);
        // Waiting one page animation plus 50 ms lets any swipe finish; position 0.0 shows the
        // pager did not even move part of the way.
        QTest::qWait(OnboardingScreen::pageAnimationMs + 50);
        QCOMPARE(s.screen.page(), 0);
        QCOMPARE(s.screen.pagerPosition(), 0.0);

        QTest::mouseClick(accept ? s.screen.acceptButton() : s.screen.declineButton(), Qt::LeftButton);
        s.settle(1);
        QCOMPARE(s.container.read(cloudAiConsentProvider).state(), std::optional<bool>(accept));
        // QTRY because the store write may land after the click has returned.
        QTRY_COMPARE(guard.store->entries.value(PrefKeys::cloudAiConsent),
                     accept ? QStringLiteral("true") : QStringLiteral("false"));
        QVERIFY(s.screen.skipButton()->isVisible());
        QVERIFY(s.screen.bottomBar()->isVisible());
        QVERIFY(!s.screen.backButton()->isVisible());
        QCOMPARE(s.screen.dots()->count(), 6);
        QCOMPARE(s.screen.dots()->current(), 1);
        // The current dot is the wide one; the test pins its target width at 24.
        QCOMPARE(s.screen.dots()->targetWidth(1), 24);
        QCOMPARE(s.completed, 0);

        // A swipe back returns to the consent page, where the bottom bar goes again.
        s.drag(300);
        s.settle(0);
        QVERIFY(!s.screen.bottomBar()->isVisible());
    }

    void getStartedAndSkipStoreTheFlagThenComplete()
    {
        MemorySecureStoreGuard guard;
        Screen s;
        QTest::mouseClick(s.screen.acceptButton(), Qt::LeftButton);
        s.settle(1);
        // Pages 2 to 5 are reached with Continue; six dots mean page 5 is the last, where the
        // label turns to Get Started.
        for (int p = 2; p <= 5; ++p) {
            QCOMPARE(s.screen.mainButton()->text(), QStringLiteral("Continue"));
            QTest::mouseClick(s.screen.mainButton(), Qt::LeftButton);
            s.settle(p);
            QVERIFY(s.screen.backButton()->isVisible());
        }
        QCOMPARE(s.screen.mainButton()->text(), QStringLiteral("Get Started"));
        // Going back to 4 and forward again shows Back works and the last page still completes
        // with the main button.
        QTest::mouseClick(s.screen.backButton(), Qt::LeftButton);
        s.settle(4);
        QTest::mouseClick(s.screen.mainButton(), Qt::LeftButton);
        s.settle(5);
        QTest::mouseClick(s.screen.mainButton(), Qt::LeftButton);
        QTRY_COMPARE(s.completed, 1);
        QCOMPARE(guard.store->entries.value(PrefKeys::onboardingSeen), QStringLiteral("true"));

        // A fresh store and a fresh screen, so the Skip path is checked without anything left by
        // the run above.
        MemorySecureStoreGuard fresh;
        Screen skip;
        QTest::mouseClick(skip.screen.declineButton(), Qt::LeftButton);
        skip.settle(1);
        QTest::mouseClick(skip.screen.skipButton(), Qt::LeftButton);
        QTRY_COMPARE(skip.completed, 1);
        QCOMPARE(fresh.store->entries.value(PrefKeys::onboardingSeen), QStringLiteral("true"));
    }

    // A failed write is swallowed: the screen still completes.
    void failedFlagWriteStillCompletes()
    {
        MemorySecureStoreGuard guard;
        // Every write now fails; completion must still reach the callback.
        guard.store->failAll = true;
        Screen s;
        s.screen.complete();
        QTRY_COMPARE(s.completed, 1);
    }

    // Every wrapped text of every page gets the height all of its lines need at the width it is given,
    // in long-text and complex-script languages and in a narrow and a wide window.
    void wrappedTextsKeepAllTheirLines_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("width");
        // Six languages times two widths give twelve rows, named like "de 390".
        for (const char *lang : {"en", "de", "ja", "ar", "hi", "th"}) {
            for (int width : {390, 1100})
                QTest::addRow("%s %d", lang, width) << QString::fromLatin1(lang) << width;
        }
    }
    void wrappedTextsKeepAllTheirLines()
    {
        QFETCH(QString, lang);
        QFETCH(int, width);
        MemorySecureStoreGuard guard;
        // Set before the screen is built so its texts come out in that language; reset to English
        // at the end.
        AppTr::setCurrentLanguage(lang);
        ProviderContainer container;
        OnboardingScreen screen(container, [] {});
        screen.resize(width, 780);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        for (int page = 0; page < OnboardingScreen::pageCount; ++page) {
            screen.goTo(page);
            // Labels are measured only after the pager has come to rest on the page, so they have
            // their final width.
            QTRY_COMPARE(screen.pagerPosition(), double(page));
            for (auto *label : screen.pageWidget(page)->findChildren<QLabel *>()) {
                // Only word-wrapped labels with text can need more than one line.
                if (!label->wordWrap() || label->text().isEmpty())
                    continue;
                // heightForWidth at the label's current width is the height all its wrapped lines
                // need, so a shorter label cuts lines off.
                QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                         qPrintable(QStringLiteral("page %1: %2").arg(page).arg(label->text())));
            }
        }
        AppTr::setCurrentLanguage(QStringLiteral("en"));
    }

    void heroIconStandsStillWithReducedMotion()
    {
        qputenv("NORVEL_REDUCE_MOTION", "1");
        // refresh() makes the shared appearance re-read the environment; without it the variable
        // has no effect.
        PlatformAppearance::instance().refresh();
        HeroIcon icon(QStringLiteral("mic"), Qt::red, Qt::blue);
        icon.show();
        QTest::qWait(100);
        QVERIFY(!icon.animation().isAnimating());
        QCOMPARE(icon.animation().value(), 0.0);
        // With motion reduced the animation stays at 0, and the rings must sit at these fixed
        // sizes and this opacity.
        QCOMPARE(icon.ringADiameter(), 130 * 0.85);
        QCOMPARE(icon.ringAOpacity(), 0.4);
        QCOMPARE(icon.ringBDiameter(), 100 * (0.85 + 0.15 * 0.3));
        qunsetenv("NORVEL_REDUCE_MOTION");
        PlatformAppearance::instance().refresh();
        // After reduced motion is turned off, the icon starts animating again on its own; QTRY
        // waits for it.
        QTRY_VERIFY(icon.animation().isAnimating());
    }
};

QTEST_MAIN(OnboardingScreenTest)
#include "onboarding_screen_test.moc"
