/*
 * Tests TutorialService: its completion flags are read from and written to a MemorySecureStore,
 * its step tables are built from TutorialKeys anchors, and its show methods hand only on-screen
 * steps to a presenter the test installs. Anchors are plain QObjects attached by key that carry a
 * visible property, so no UI is needed. identity is passed as the text lookup, which makes every
 * title and label equal its key. The presenter is set through a static call and is cleared after
 * each test.
 */
#include "core/utils/preference_keys.h"
#include "coro_test.h"
#include "memory_secure_store.h"
#include "services/tutorial_keys.h"
#include "services/tutorial_service.h"

#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {
QString identity(const QString &key)
{
    return key;
}

// A control as the anchors see it: shown or not through its "visible" property.
QObject *control(bool visible)
{
    // The caller owns the returned object; the tests hold it in a unique_ptr, so destroying it
    // removes it as an anchor.
    auto *o = new QObject;
    o->setProperty("visible", visible);
    return o;
}
} // namespace

class TutorialServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A test's presenter captures its locals by reference, so it is cleared before those locals go
    // away.
    void cleanup() { TutorialService::setPresenter({}); }

    void flagCountsOnlyAsTrueText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << "true" << true;
        // Only the exact lowercase text "true" counts; "TRUE" and "1" read as false.
        QTest::newRow("capitals") << "TRUE" << false;
        QTest::newRow("digit") << "1" << false;
        // A null string means both keys are left out of the store entirely.
        QTest::newRow("absent") << QString() << false;
    }
    void flagCountsOnlyAsTrueText()
    {
        QFETCH(QString, stored);
        QFETCH(bool, expected);
        MemorySecureStoreGuard guard;
        if (!stored.isNull()) {
            guard.store->entries.insert(PrefKeys::tutorialMainCompleted, stored);
            guard.store->entries.insert(PrefKeys::tutorialMemoriesTip, stored);
        }
        TutorialService t;
        runTask(t.load());
        QCOMPARE(t.mainCompleted, expected);
        QCOMPARE(t.memoriesTipDone, expected);
    }

    void unreadableFlagReadsAsFalse()
    {
        MemorySecureStoreGuard guard;
        guard.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
        // With every store call failing, load sets the flag to false, even though it was true
        // before and the stored text says true.
        guard.store->failAll = true;
        TutorialService t;
        t.mainCompleted = true;
        runTask(t.load());
        QVERIFY(!t.mainCompleted);
    }

    void completeAndResetGoThroughTheStore()
    {
        MemorySecureStoreGuard guard;
        // An extra tip flag is seeded so the reset below shows that it clears keys beyond the two
        // this test sets.
        guard.store->entries.insert(PrefKeys::tutorialNoteDetailTip, QStringLiteral("true"));
        TutorialService t;
        runTask(t.completeMainTour());
        runTask(t.completeMemoriesTip());
        QVERIFY(t.mainCompleted && t.memoriesTipDone);
        QCOMPARE(guard.store->entries.value(PrefKeys::tutorialMainCompleted), QStringLiteral("true"));
        QCOMPARE(guard.store->entries.value(PrefKeys::tutorialMemoriesTip), QStringLiteral("true"));

        runTask(t.resetAll());
        QVERIFY(!t.mainCompleted && !t.memoriesTipDone);
        // resetAll empties the whole store, seeded note detail tip included, and a fresh load
        // agrees.
        QVERIFY(guard.store->entries.isEmpty());
        runTask(t.load());
        QVERIFY(!t.mainCompleted && !t.memoriesTipDone);
    }

    void stepsFollowTheTable()
    {
        // With identity as the lookup the titles are the raw keys, for example "tutAccountTitle"
        // on the fifth step.
        const auto main = TutorialService::buildMainTourTargets(identity);
        QCOMPARE(main.size(), 5);
        const QStringList anchors = {TutorialKeys::micButton, TutorialKeys::modeSelector, TutorialKeys::languagePicker,
                                     TutorialKeys::navMemories, TutorialKeys::navAccount};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(main[i].anchor, anchors[i]);
        QCOMPARE(main[0].shape, TourShape::circle);
        QCOMPARE(main[0].side, TourTextSide::above);
        QCOMPARE(main[1].side, TourTextSide::below);
        QCOMPARE(main[4].title, QStringLiteral("tutAccountTitle"));
        const auto tips = TutorialService::buildMemoriesTips(identity);
        QCOMPARE(tips.size(), 2);
        QCOMPARE(tips[1].shape, TourShape::circle);
    }

    // Only anchors on screen become steps; with none, nothing shows and the tour stays pending.
    void showKeepsStepsWhoseAnchorsAreOnScreen()
    {
        MemorySecureStoreGuard guard;
        // Mic and memories are on screen and mode is hidden; language picker and account are never
        // attached.
        std::unique_ptr<QObject> mic(control(true)), mode(control(false)), memories(control(true));
        TutorialKeys::attach(TutorialKeys::micButton, mic.get());
        TutorialKeys::attach(TutorialKeys::modeSelector, mode.get());
        TutorialKeys::attach(TutorialKeys::navMemories, memories.get());

        QList<TourTarget> shown;
        std::function<void()> done, skip;
        QString skipLabel;
        // The presenter only records what it receives, so the test can call done and skip itself.
        TutorialService::setPresenter(
            [&](QObject *, QList<TourTarget> steps, QString label, std::function<void()> d, std::function<void()> s) {
                shown = steps;
                skipLabel = label;
                done = d;
                skip = s;
            });
        bool finished = false;
        TutorialService t;
        t.showMainTour(
            nullptr, [&] { finished = true; }, identity);
        // Of the five table steps, the hidden mode selector and the two unattached anchors drop
        // out, leaving 2 in table order.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].anchor, TutorialKeys::micButton);
        QCOMPARE(shown[1].anchor, TutorialKeys::navMemories);
        QCOMPARE(skipLabel, QStringLiteral("skip"));

        skip(); // skipping completes without the finish callback
        QVERIFY(!finished);
        QVERIFY(t.mainCompleted);
        // The store write finishes after skip returns, hence the polling compare.
        QTRY_COMPARE(guard.store->entries.value(PrefKeys::tutorialMainCompleted), QStringLiteral("true"));
        // done is the path that calls the finish callback.
        done();
        QVERIFY(finished);

        // Not signed in: no sync button, the notes tips have one step; a destroyed control is gone too.
        std::unique_ptr<QObject> search(control(true));
        TutorialKeys::attach(TutorialKeys::searchBar, search.get());
        {
            std::unique_ptr<QObject> sync(control(true));
            // sync is destroyed at the end of this block, so only the search bar remains on
            // screen.
            TutorialKeys::attach(TutorialKeys::syncButton, sync.get());
        }
        t.showMemoriesTips(nullptr, identity);
        QCOMPARE(shown.size(), 1);

        shown.clear();
        search.reset();
        t.showMemoriesTips(nullptr, identity);
        // With no anchor on screen the presenter is not called, so shown stays cleared.
        QVERIFY(shown.isEmpty());
        QVERIFY(!t.memoriesTipDone);
    }
};

QTEST_GUILESS_MAIN(TutorialServiceTest)
#include "tutorial_service_test.moc"
