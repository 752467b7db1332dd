/*
 * Tests the floating feedback bubble: how it computes and stores its position, how it reacts to
 * drags and reduced motion, and how it opens the feedback and quick-actions sheets. Each test uses
 * an in-memory secure store, a clock fixed at kNowUs and a cloud account fixture whose cadence
 * document is set to "test". openBubble then builds a library with notes, a recording URL
 * launcher, a signed-in user "u1" and a window with the bubble bound to a ShellController. Tests
 * check the bubble's mode, its position, the stored preference entries and what reaches the cloud
 * store.
 */
#include "cloud_account_fixture.h"
#include "cloud_emulators.h"
#include "config/app_service_providers.h"
#include "config/feedback_providers.h"
#include "config/share_providers.h"
#include "config/shell_collaborators.h"
#include "core/theme/platform_appearance.h"
#include "core/utils/clock.h"
#include "core/utils/date_time.h"
#include "core/utils/deployment.h"
#include "core/utils/preference_keys.h"
#include "library_fixture.h"
#include "presentation/shared/kit/export_option_row.h"
#include "presentation/shared/notices/feedback_bubble.h"
#include "presentation/shared/notices/feedback_sheet.h"
#include "presentation/shared/shell/quick_actions_sheet.h"
#include "presentation/shared/shell/shell_controller.h"
#include "recording_url_launcher.h"
#include "services/app_version_service.h"
#include "services/cloud_auth.h"
#include "services/feedback_service.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// Fixed "now" that the clock override returns, so stored timestamps such as minutesBefore(0) can
// be compared exactly.
const qint64 kNowUs = DateTime::local(2026, 6, 10, 12, 0).toEpochUs();

QString minutesBefore(int minutes)
{
    // Minutes are turned into microseconds before subtracting; for example 120 minutes is
    // 7,200,000,000 µs before kNowUs.
    return DateTime::fromEpochUs(kNowUs - qint64(minutes) * 60 * 1000000, false).toIsoString();
}

void send(QWidget *w, QEvent::Type type, QPointF local)
{
    const QPointF global = w->mapToGlobal(local);
    // Press and move report the left button as held; a release reports no buttons held, as a real
    // mouse would.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

class FeedbackBubbleTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MemorySecureStoreGuard> m_store;
    std::unique_ptr<CloudAccountFixture> m_account;
    std::unique_ptr<LibraryFixture> m_lib;
    std::unique_ptr<QWidget> m_window;
    std::shared_ptr<RecordingUrlLauncher> m_launcher;
    QString m_idToken; // of the user "u1", signed in when the bubble opens

    // Raw key/value map of the in-memory secure store, where the bubble's position and the
    // feedback timestamps are written as text.
    QMap<QString, QString> &entries() { return m_store->store->entries; }
    ProviderContainer &container() { return *m_lib->container; }

    // A window of that size with the bubble over it, the cadence document and the notes as given.
    FeedbackBubble *openBubble(QSize size = {1280, 800}, int notes = 1)
    {
        QList<MeetingNote> list;
        for (int i = 0; i < notes; ++i)
            list.append(MeetingNote({.id = QStringLiteral("n%1").arg(i),
                                     .transcript = QStringLiteral("t"),
                                     .createdDate = DateTime::local(2026, 6, 1)}));
        // A new library fixture on each call, so the container and its overrides below belong to
        // this bubble only.
        m_lib = std::make_unique<LibraryFixture>(list);
        m_launcher = std::make_shared<RecordingUrlLauncher>();
        // Opened URLs are recorded rather than launched, so tests can read m_launcher->opened.
        container().overrideWith(urlLauncherProvider, [this](ProviderContainer &) { return m_launcher; });
        // Fixed package info, which feedback documents report as version "2.0.0+7".
        container().read(appVersionServiceProvider).setPackageInfoReaderForTesting([] {
            return AppVersionService::PackageInfo{QStringLiteral("2.0.0"), QStringLiteral("7")};
        });
        // Signs in "u1" with the current m_idToken and the largest expiry, so the session does not
        // expire during a test; m_idToken must be set before this call.
        container()
            .read(cloudAuthProvider)
            .setSession(CloudUser{QStringLiteral("u1"), {}, {}, {}}, m_idToken, {}, std::numeric_limits<qint64>::max());
        m_window = std::make_unique<QWidget>();
        m_window->resize(size);
        auto *bubble = new FeedbackBubble(m_window.get());
        (new ShellController(shellCollaborators(container()), m_window.get()))->bindFeedbackBubble(bubble);
        m_window->show();
        // Returns null if the window is never exposed, so callers must QVERIFY the result.
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        return bubble;
    }

    QPointF centreOf(FeedbackBubble *b) { return QRectF(b->rect()).center(); }

    // Cadence "test" and eligible two hours ago: the bubble asks; its feedback sheet is opened.
    FeedbackBubble *askingBubbleWithSheet()
    {
        entries().insert(PrefKeys::feedbackFirstEligibleAt, minutesBefore(120));
        FeedbackBubble *b = openBubble();
        // The bubble switches to feedback mode only after the cadence and eligibility time are
        // read, which is asynchronous.
        if (!b || !QTest::qWaitFor([b] { return b->mode() == FeedbackBubble::Mode::feedback; }, 5000))
            return nullptr;
        // The coroutine task is kept in a member so it stays alive after this helper returns;
        // cleanup resets it.
        m_sheetTask.emplace(FeedbackBubble::openFeedbackSheet(b));
        return QTest::qWaitFor([this] { return sheetContent<FeedbackSheet>() != nullptr; }, 5000) ? b : nullptr;
    }
    // Task that opened the feedback sheet in askingBubbleWithSheet; empty otherwise.
    std::optional<QCoro::Task<void>> m_sheetTask;

    template<class T>
    T *sheetContent() const
    {
        BottomSheet *sheet = m_window->findChild<BottomSheet *>();
        // A sheet that is closing counts as none, so waits for "sheet gone" succeed as soon as
        // dismissal starts.
        return sheet && !sheet->isClosing() ? qobject_cast<T *>(sheet->content()) : nullptr;
    }

private slots:
    // Set-up order matters: the store guard and clock override exist before any fixture reads
    // them, and the cadence document "test" is in place before a bubble reads it.
    void init()
    {
        m_store = std::make_unique<MemorySecureStoreGuard>();
        Clock::setOverride([] { return kNowUs; });
        m_account = std::make_unique<CloudAccountFixture>();
        m_idToken = QStringLiteral("test-id-token.u1");
        m_account->cloud.putPlain(QStringLiteral("config/feedback_cadence"), {{"mode", "test"}});
    }
    void cleanup()
    {
        // The window and its children go before the sheet task and the library fixture they use.
        m_window.reset();
        m_sheetTask.reset();
        m_lib.reset();
        m_account.reset();
        // The cadence is static state in FeedbackService, so it is put back to production to keep
        // later tests independent.
        FeedbackService::setCadence(FeedbackCadence::production());
        Clock::reset();
        m_store.reset();
    }

    void placeMath_data()
    {
        QTest::addColumn<QPointF>("released");
        QTest::addColumn<QPointF>("snapped");
        // Window 1280 x 800, no insets; x here is the top-left corner, the centre is 26 further.
        QTest::newRow("centre at 640: right") << QPointF(614, 300) << QPointF(1216, 300);
        QTest::newRow("centre at 639.9: left") << QPointF(613.9, 300) << QPointF(12, 300);
        // A y above the top limit is raised to 80; below the bottom limit it is lowered to 800 -
        // 80 - 52 = 668.
        QTest::newRow("y 20 -> 80") << QPointF(100, 20) << QPointF(12, 80);
        QTest::newRow("y 790 -> 668") << QPointF(1000, 790) << QPointF(1216, 668);
        QTest::newRow("far outside") << QPointF(5000, -400) << QPointF(1216, 80);
    }
    void placeMath()
    {
        QFETCH(QPointF, released);
        QFETCH(QPointF, snapped);
        // The default sits 12 from the right and 96 above the bottom: 800 - 96 - 52 = 652.
        QCOMPARE(FeedbackBubble::defaultPosition(QSizeF(1280, 800)), QPointF(1216, 652));
        QCOMPARE(FeedbackBubble::snapToEdge(released, QSizeF(1280, 800)), snapped);
    }

    void storedPositionText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QPointF>("point");
        QTest::newRow("two numbers") << "100.0,200.0" << true << QPointF(100, 200);
        QTest::newRow("no comma") << "100.0" << false << QPointF();
        QTest::newRow("three parts") << "1,2,3" << false << QPointF();
        QTest::newRow("not a number") << "abc,2" << false << QPointF();
        QTest::newRow("not finite") << "nan,2" << false << QPointF();
        QTest::newRow("empty") << "" << false << QPointF();
    }
    void storedPositionText()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(QPointF, point);
        const auto parsed = FeedbackBubble::parsePosition(text);
        QCOMPARE(parsed.has_value(), readable);
        if (readable)
            QCOMPARE(*parsed, point);
        // Both coordinates are always written with one decimal, which is the format parsePosition
        // reads back.
        QCOMPARE(FeedbackBubble::formatPosition(QPointF(1216, 652)), QString("1216.0,652.0"));
        QCOMPARE(FeedbackBubble::formatPosition(QPointF(12.5, 80)), QString("12.5,80.0"));
    }

    // The stored place was saved in a larger window: it is brought back inside, and kept inside
    // whenever the window changes size, on the side it was on.
    void storedPositionIsSnappedAndClampedOnLoadAndResize()
    {
        // The saved point lies outside the 1280 x 800 window; it is clamped to x 1216 on the right
        // side and to y 668 at the bottom limit.
        entries().insert(PrefKeys::bubblePosition, QStringLiteral("1800.0,1200.0"));
        FeedbackBubble *b = openBubble({1280, 800});
        QVERIFY(b);
        QTRY_VERIFY(b->positionLoaded());
        QCOMPARE(b->position(), QPointF(1216, 668));
        QVERIFY(m_window->rect().contains(b->geometry().center()));
        m_window->resize(600, 400);
        // At 600 x 400 the right-side x is 600 - 64 = 536 and the bottom limit is 400 - 132 = 268.
        QTRY_COMPARE(b->position(), QPointF(536, 268));
        m_window->resize(1280, 800);
        // When the window grows again, x follows the right side back to 1216 while y stays at 268,
        // which is still inside the window.
        QTRY_COMPARE(b->position(), QPointF(1216, 268));
    }

    void unreadableStoredPositionLeavesTheDefault()
    {
        // A semicolon separator cannot be parsed, so the default position is used.
        entries().insert(PrefKeys::bubblePosition, QStringLiteral("100.0;200.0"));
        FeedbackBubble *b = openBubble({1280, 800});
        QVERIFY(b);
        QTRY_VERIFY(b->positionLoaded());
        QCOMPARE(b->position(), QPointF(1216, 652));
        m_window->resize(1000, 700);
        // The default follows the window size: 1000 - 64 = 936 and 700 - 148 = 552.
        QTRY_COMPARE(b->position(), QPointF(936, 552));
    }

    void dragSnapsToTheEdgeAndIsStored()
    {
        FeedbackBubble *b = openBubble({1280, 800});
        QVERIFY(b);
        QTRY_VERIFY(b->positionLoaded());
        const QPointF c = centreOf(b);
        send(b, QEvent::MouseButtonPress, c);
        // From the default 1216,652 a move of -900,-400 puts the bubble at 316,252 while dragging.
        send(b, QEvent::MouseMove, c + QPointF(-900, -400));
        QVERIFY(b->dragging());
        QCOMPARE(b->scale(), 1.08);
        QCOMPARE(b->position(), QPointF(316, 252));
        send(b, QEvent::MouseButtonRelease, c + QPointF(-900, -400));
        QVERIFY(!b->dragging());
        // On release the centre is 342, left of the middle at 640, so the bubble snaps to x 12 and
        // keeps y 252.
        QCOMPARE(b->position(), QPointF(12, 252));
        QTRY_COMPARE(entries().value(PrefKeys::bubblePosition), QString("12.0,252.0"));
        QVERIFY(!b->sheetOpen()); // a drag is no tap
    }

    void reducedMotionStopsThePulseButNotTheDragGrowth()
    {
        // Reduced motion is turned on through the environment, and the appearance singleton must
        // refresh to read it.
        qputenv("NORVEL_REDUCE_MOTION", "1");
        PlatformAppearance::instance().refresh();
        FeedbackBubble *b = openBubble();
        QVERIFY(b);
        // Long enough for a pulse to show; with reduced motion the scale stays at exactly 1.0.
        QTest::qWait(300);
        QCOMPARE(b->scale(), 1.0);
        const QPointF c = centreOf(b);
        send(b, QEvent::MouseButtonPress, c);
        send(b, QEvent::MouseMove, c + QPointF(0, -50));
        QCOMPARE(b->scale(), 1.08);
        send(b, QEvent::MouseButtonRelease, c + QPointF(0, -50));
        qunsetenv("NORVEL_REDUCE_MOTION");
        PlatformAppearance::instance().refresh();
        // With reduced motion turned off again the pulse resumes, so the scale rises above 1.0.
        QTRY_VERIFY(b->scale() > 1.0);
    }

    // Cadence "test", first eligible two hours ago: the bubble asks. "OK" with fast and buggy goes to
    // feedback_responses, the thanks view shows, the sheet closes by itself and the bubble offers
    // quick actions again.
    // The cadence document read from and the rating written to the real store emulator.
    void sendingFeedbackFromTheBubble()
    {
        REQUIRE_CLOUD_EMULATORS(emu);
        const QString project = emu->newProject();
        emu->pointDeploymentAt(project);
        // Emulator token for "u1", set before openBubble because openBubble signs in with
        // m_idToken.
        m_idToken = CloudEmulators::tokenFor(QStringLiteral("u1"));
        emu->putPlain(project, QStringLiteral("config/feedback_cadence"), {{"mode", "test"}});
        entries().insert(PrefKeys::feedbackFirstEligibleAt, minutesBefore(120));
        FeedbackBubble *b = openBubble();
        QVERIFY(b);
        // The cadence is read from the emulator's document; the bubble only asks after this.
        QTRY_COMPARE(FeedbackService::cadence(), FeedbackCadence::test());
        QTRY_COMPARE(b->mode(), FeedbackBubble::Mode::feedback);

        const QPointF c = centreOf(b);
        send(b, QEvent::MouseButtonPress, c);
        send(b, QEvent::MouseButtonRelease, c);
        QTRY_VERIFY(sheetContent<FeedbackSheet>());
        FeedbackSheet *sheet = sheetContent<FeedbackSheet>();
        BottomSheet *frame = m_window->findChild<BottomSheet *>();
        QCOMPARE(frame->panelGeometry().height(), 440); // 55 % of 800

        // Tags alone cannot be sent.
        QVERIFY(!sheet->sendButton()->isEnabled());
        sheet->tagButton("fast")->click();
        sheet->tagButton("buggy")->click();
        // Clicking "easy" twice turns it on and then off again, so only "fast" and "buggy" remain,
        // in the order they were clicked.
        sheet->tagButton("easy")->click();
        sheet->tagButton("easy")->click();
        QVERIFY(!sheet->sendButton()->isEnabled());
        sheet->ratingButton(FeedbackRating::ok)->click();
        QVERIFY(sheet->sendButton()->isEnabled());
        QCOMPARE(sheet->tags(), (QStringList{"fast", "buggy"}));
        sheet->sendButton()->click();

        QTRY_VERIFY(sheet->submitted());
        const QStringList ids = emu->idsIn(project, "feedback_responses");
        QCOMPARE(ids.size(), 1);
        const QVariantMap doc = *emu->plain(project, "feedback_responses/" + ids.first());
        QCOMPARE(doc.value("user_id").toString(), QString("u1"));
        QCOMPARE(doc.value("rating").toString(), QString("ok"));
        QCOMPARE(doc.value("tags").toStringList(), (QStringList{"fast", "buggy"}));
        QVERIFY(doc.value("screen").isNull());
        QCOMPARE(doc.value("version").toString(), QString("2.0.0+7"));
        QCOMPARE(doc.value("platform").toString(), QString("other"));
        QCOMPARE(doc.value("submitted_at").metaType(), QMetaType::fromType<DocTimestamp>());
        // The submit count is stored as text and goes from none to "1".
        QCOMPARE(entries().value(PrefKeys::feedbackSubmitCount), QString("1"));

        QTRY_COMPARE(b->mode(), FeedbackBubble::Mode::quickActions);
        QVERIFY(sheetContent<FeedbackSheet>()); // the thanks view stays a moment
        QTRY_VERIFY_WITH_TIMEOUT(!sheetContent<FeedbackSheet>(), 3000);
        QVERIFY(!b->sheetOpen());
    }

    void notNowRemembersTheDismissal()
    {
        FeedbackBubble *b = askingBubbleWithSheet();
        QVERIFY(b);
        sheetContent<FeedbackSheet>()->notNowButton()->click();
        QTRY_VERIFY(!sheetContent<FeedbackSheet>());
        // The clock is fixed, so the stored dismissal time equals kNowUs exactly.
        QCOMPARE(entries().value(PrefKeys::feedbackLastDismissedAt), minutesBefore(0));
        QTRY_COMPARE(b->mode(), FeedbackBubble::Mode::quickActions);
        QVERIFY(m_account->cloud.idsIn("feedback_responses").isEmpty());
    }

    void closingTheSheetOtherwiseRecordsNothing()
    {
        FeedbackBubble *b = askingBubbleWithSheet();
        QVERIFY(b);
        // Dismissing the sheet by other means leaves the bubble asking and records neither a
        // dismissal nor a submission.
        m_window->findChild<BottomSheet *>()->dismiss();
        QTRY_VERIFY(!b->sheetOpen());
        QVERIFY(!entries().contains(PrefKeys::feedbackLastDismissedAt));
        QVERIFY(!entries().contains(PrefKeys::feedbackLastSubmittedAt));
        QCOMPARE(b->mode(), FeedbackBubble::Mode::feedback);
    }

    // Without a container: the bubble asks while told so, and hands every quick action but "Send
    // feedback" to its owner.
    void quickActionsGoToTheOwner_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<FeedbackBubble::QuickAction>("action");
        QTest::newRow("language") << 0 << FeedbackBubble::QuickAction::language;
        QTest::newRow("theme") << 1 << FeedbackBubble::QuickAction::theme;
        QTest::newRow("auto-stop") << 2 << FeedbackBubble::QuickAction::autoStop;
        QTest::newRow("notifications") << 3 << FeedbackBubble::QuickAction::notifications;
        // Row 4 is "Send feedback", which the bubble handles itself, so the rows jump from 3 to 5.
        QTest::newRow("help") << 5 << FeedbackBubble::QuickAction::faq;
    }
    void quickActionsGoToTheOwner()
    {
        QFETCH(int, row);
        QFETCH(FeedbackBubble::QuickAction, action);
        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 800);
        // No ShellController is bound, so the bubble stays in quick-actions mode until setAsking
        // changes it.
        auto *b = new FeedbackBubble(m_window.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QCOMPARE(b->mode(), FeedbackBubble::Mode::quickActions);
        b->setAsking(true);
        QCOMPARE(b->mode(), FeedbackBubble::Mode::feedback);
        b->setAsking(false);

        QSignalSpy chosen(b, &FeedbackBubble::quickActionChosen);
        auto task = FeedbackBubble::openQuickActionsSheet(b);
        QTRY_VERIFY(sheetContent<QuickActionsSheet>());
        sheetContent<QuickActionsSheet>()->rows().at(row)->click();
        QTRY_COMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().value<FeedbackBubble::QuickAction>(), action);
        QVERIFY(!b->sheetOpen());
    }

    void quickActions()
    {
        // With no notes the bubble is never eligible to ask, so a tap opens the quick actions.
        FeedbackBubble *b = openBubble({1280, 800}, 0); // no notes: never asks
        QVERIFY(b);
        QTest::qWait(50);
        QCOMPARE(b->mode(), FeedbackBubble::Mode::quickActions);
        const QPointF c = centreOf(b);
        send(b, QEvent::MouseButtonPress, c);
        send(b, QEvent::MouseButtonRelease, c);
        QTRY_VERIFY(sheetContent<QuickActionsSheet>());
        QStringList titles;
        for (ExportOptionRow *row : sheetContent<QuickActionsSheet>()->rows())
            titles << row->title();
        QCOMPARE(titles,
                 (QStringList{"Language", "Toggle theme", "Auto-stop time", "Notifications", "Send feedback",
                              "Help & FAQ"}));

        // Help & FAQ: the sheet closes, then the site opens in the browser.
        sheetContent<QuickActionsSheet>()->rows().at(5)->click();
        // The FAQ row opens the deployment's site URL through the recording launcher.
        QTRY_COMPARE(m_launcher->opened, QList<QUrl>{QUrl(Deployment::get().siteUrl)});
        QTRY_VERIFY(!b->sheetOpen());

        // Send feedback opens the feedback sheet whatever the cadence says.
        auto task = FeedbackBubble::openQuickActionsSheet(b);
        QTRY_VERIFY(sheetContent<QuickActionsSheet>());
        sheetContent<QuickActionsSheet>()->rows().at(4)->click();
        QTRY_VERIFY(sheetContent<FeedbackSheet>());
        m_window->findChild<BottomSheet *>()->dismiss();
        QTRY_VERIFY(!b->sheetOpen());
    }
};

QTEST_MAIN(FeedbackBubbleTest)
#include "feedback_bubble_test.moc"
