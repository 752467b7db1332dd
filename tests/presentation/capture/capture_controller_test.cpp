/*
 * Tests CaptureController built from captureCollaborators over a fresh container and in-memory
 * store, covering the cloud AI suggestion, declined consent, and the published language, auto-stop
 * and tab requests. Each test declares its store guard first, so it outlives the container and
 * controller built after it. Settings are changed either through the controller or directly on the
 * providers. The tests check the controller's getters, its signals and the stored entries.
 */
#include "config/capture_collaborators.h"
#include "core/utils/preference_keys.h"
#include "core/utils/provider_container.h"
#include "coro_test.h"
#include "memory_secure_store.h"
#include "presentation/capture/capture_controller.h"

#include <QSignalSpy>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

class CaptureControllerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The suggestion shows in the on-device mode until dismissed; switching modes is not dismissing.
    void nudgeShowsInTheOnDeviceModeUntilDismissed()
    {
        MemorySecureStoreGuard guard;
        ProviderContainer c;
        CaptureController ctl(captureCollaborators(c));
        // Sets whisper mode on the provider before the spy exists, so the counted signals come
        // only from the steps below.
        runTask(c.read(transcriptionModeProvider).set(TranscriptionMode::whisper));
        QSignalSpy changed(&ctl, &CaptureController::changed);
        QVERIFY(ctl.nudgeWanted());
        ctl.setMode(TranscriptionMode::gemini);
        QCOMPARE(ctl.mode(), TranscriptionMode::gemini);
        QVERIFY(!ctl.nudgeWanted());
        ctl.setMode(TranscriptionMode::whisper);
        QVERIFY(ctl.nudgeWanted());
        ctl.dismissNudge();
        QVERIFY(!ctl.nudgeWanted());
        // The two mode switches and the dismissal give at least three change signals.
        QVERIFY(changed.size() >= 3);
        // The dismissal reaches the store asynchronously, hence QTRY.
        QTRY_COMPARE(guard.store->entries.value(PrefKeys::cloudAiNudgeDismissed), QStringLiteral("true"));
    }

    // Only a stored decline counts; undecided is not declined.
    void consentDeclinedOnlyWhenStored_data()
    {
        QTest::addColumn<int>("stored"); // -1: nothing stored
        QTest::addColumn<bool>("declined");
        QTest::newRow("undecided") << -1 << false;
        QTest::newRow("accepted") << 1 << false;
        QTest::newRow("declined") << 0 << true;
    }
    void consentDeclinedOnlyWhenStored()
    {
        QFETCH(int, stored);
        QFETCH(bool, declined);
        MemorySecureStoreGuard guard;
        ProviderContainer c;
        CaptureController ctl(captureCollaborators(c));
        // A stored value of -1 skips the set, leaving consent undecided.
        if (stored >= 0)
            runTask(c.read(cloudAiConsentProvider).set(stored == 1));
        QCOMPARE(ctl.consentDeclined(), declined);
    }

    // The language and the limit are published at once and stored; the tab requests reach the shell.
    void choicesArePublishedAndStored()
    {
        MemorySecureStoreGuard guard;
        ProviderContainer c;
        CaptureController ctl(captureCollaborators(c));
        QSignalSpy language(&ctl, &CaptureController::recordingLanguageChanged);
        QSignalSpy limit(&ctl, &CaptureController::autoStopChanged);
        // Defaults before any choice: the "auto" language and 900 seconds.
        QCOMPARE(ctl.recordingLanguage().id, QStringLiteral("auto"));
        QCOMPARE(ctl.autoStopSeconds(), 900);

        ctl.setRecordingLanguage(*recordingLanguageById(QStringLiteral("ja_JP")));
        // The language signal fires exactly once, synchronously, on the set.
        QCOMPARE(language.size(), 1);
        QCOMPARE(ctl.recordingLanguage().displayName, QStringLiteral("Japanese"));
        QTRY_COMPARE(guard.store->entries.value(PrefKeys::recordingLanguage), QStringLiteral("ja_JP"));
        // A limit set on the provider directly still reaches the controller's signal and getter.
        runTask(c.read(autoStopProvider).set(120));
        QCOMPARE(limit.size(), 1);
        QCOMPARE(ctl.autoStopSeconds(), 120);

        ctl.openLibrary();
        // openLibrary requests tab 1 and openSettings requests tab 2 through requestedTabProvider.
        QCOMPARE(c.read(requestedTabProvider).state(), 1);
        ctl.openSettings();
        QCOMPARE(c.read(requestedTabProvider).state(), 2);
    }
};

QTEST_MAIN(CaptureControllerTest)
#include "capture_controller_test.moc"
