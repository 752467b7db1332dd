/*
 * Drives SettingsController through a RecordingSettingsUi that records snacks, sheets, dialogs and
 * pops, and keeps preferences in an in-memory secure store. Most tests seed stored values through
 * start(), which relies on init() having created the store guard first. start() then builds a
 * fresh ProviderContainer, UI and controller, and waits for the stored API key to resolve.
 * Coroutine actions are run to completion with runTask. Each test then compares the controller's
 * row strings, the store entries and what the UI recorded. cleanup() tears objects down in the
 * reverse order of their creation, so the controller is gone before the container it reads and the
 * store guard goes last.
 */
#include "config/app_locale_provider.h"
#include "config/app_service_providers.h"
#include "config/cloud_ai_consent_provider.h"
#include "config/gemini_api_key_notifier.h"
#include "config/local_llm_backend_notifier.h"
#include "config/reminder_providers.h"
#include "config/settings_providers.h"
#include "config/share_providers.h"
#include "config/sync_providers.h"
#include "core/utils/deployment.h"
#include "core/utils/preference_keys.h"
#include "coro_test.h"
#include "memory_secure_store.h"
#include "presentation/account/settings_controller.h"
#include "recording_settings_ui.h"
#include "recording_url_launcher.h"
#include "services/tutorial_service.h"

#include <QtTest>

using namespace norvel;
using namespace norvel::test;

using Prefs = QMap<QString, QString>;
// Registers the key-to-stored-string map with Qt's meta-type system, which QTest::addColumn and
// QFETCH need in order to carry it as a data column.
Q_DECLARE_METATYPE(Prefs)

class SettingsControllerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MemorySecureStoreGuard> m_store;
    // Rebuilt by start() or by a test itself; declared after m_store, so even without cleanup()
    // these members would be destroyed before the store guard.
    std::unique_ptr<ProviderContainer> m_c;
    std::unique_ptr<RecordingSettingsUi> m_ui;
    std::unique_ptr<SettingsController> m_ctl;

    // A controller over a container whose settings were loaded from these stored values.
    void start(const Prefs &prefs = {})
    {
        // Entries go into the store before the container and controller exist, so the providers
        // see them on their first load.
        for (auto it = prefs.begin(); it != prefs.end(); ++it)
            m_store->store->entries.insert(it.key(), it.value());
        m_c = std::make_unique<ProviderContainer>();
        m_ui = std::make_unique<RecordingSettingsUi>();
        m_ctl = std::make_unique<SettingsController>(settingsCollaborators(*m_c), *m_ui);
        // Polls until the API key provider has finished loading; this is the only load start()
        // waits for by name.
        QTRY_VERIFY(m_c->read(geminiApiKeyProvider).isResolved());
        QTest::qWait(20); // the other stored settings load alike
    }

private Q_SLOTS:
    // Runs before every test function and every data row, so stored entries never carry over from
    // one row to the next.
    void init() { m_store = std::make_unique<MemorySecureStoreGuard>(); }
    void cleanup()
    {
        // The controller goes first because it reads the UI and the container; the store guard
        // goes last because the providers write into it.
        m_ctl.reset();
        m_ui.reset();
        m_c.reset();
        m_store.reset();
    }

    void rowValues_data()
    {
        QTest::addColumn<Prefs>("prefs");
        QTest::addColumn<QStringList>("values"); // language, auto-stop, summary, theme, consent, key, back end
        // With nothing stored, every row falls back to its default text.
        QTest::newRow("nothing stored") << Prefs{}
                                        << QStringList{"English", "15 minutes", "Same as recording", "System", "Ask",
                                                       "Not set", "Auto"};
        // With the UI language set to "ja", the translated row texts come back in Japanese, while
        // the stored summary language "French" is shown as it stands; "900" seconds reads as the
        // 15-minute text.
        QTest::newRow("known values") << Prefs{{PrefKeys::appUiLanguage, "ja"},
                                               {PrefKeys::autoStopSeconds, "900"},
                                               {PrefKeys::summaryLanguage, "French"},
                                               {PrefKeys::themeMode, "dark"},
                                               {PrefKeys::cloudAiConsent, "true"},
                                               {PrefKeys::geminiApiKey, "AIzaOWN"},
                                               {PrefKeys::localLlmBackend, "geminiNano"}}
                                      << QStringList{QString::fromUtf8("日本語"),
                                                     QString::fromUtf8("15 分"),
                                                     "French",
                                                     QString::fromUtf8("ダーク"),
                                                     "On",
                                                     QString::fromUtf8("設定済み"),
                                                     QString::fromUtf8("オンデバイス")};
        // 120 seconds reads as "2 minutes"; a stored "false" consent shows Off rather than Ask,
        // and the "cloud" back end shows Cloud.
        QTest::newRow("other known values")
            << Prefs{{PrefKeys::autoStopSeconds, "120"},
                     {PrefKeys::themeMode, "light"},
                     {PrefKeys::cloudAiConsent, "false"},
                     {PrefKeys::localLlmBackend, "cloud"}}
            << QStringList{"English", "2 minutes", "Same as recording", "Light", "Off", "Not set", "Cloud"};
        // Unknown language, theme, consent and back-end values fall back to their defaults, while
        // an unknown summary language is shown verbatim and an auto-stop of 999 reads "2 hours".
        QTest::newRow("unknown values")
            << Prefs{{PrefKeys::appUiLanguage, "xx"},        {PrefKeys::autoStopSeconds, "999"},
                     {PrefKeys::themeMode, "sepia"},         {PrefKeys::cloudAiConsent, "maybe"},
                     {PrefKeys::localLlmBackend, "quantum"}, {PrefKeys::summaryLanguage, "Klingon"}}
            << QStringList{"English", "2 hours", "Klingon", "System", "Ask", "Not set", "Auto"};
    }

    void rowValues()
    {
        QFETCH(Prefs, prefs);
        QFETCH(QStringList, values);
        start(prefs);
        // Reads the rows in the same order as the data column, so a mismatch pinpoints its row in
        // the QCOMPARE output.
        const QStringList shown{m_ctl->languageValue(), m_ctl->autoStopValue(), m_ctl->summaryLanguageValue(),
                                m_ctl->themeValue(),    m_ctl->consentValue(),  m_ctl->apiKeyValue(),
                                m_ctl->backendValue()};
        QCOMPARE(shown, values);
        m_c->read(appLocaleProvider).setState(QStringLiteral("en")); // later tests read English
    }

    // Builds the objects by hand instead of calling start(), because start() would wait for the
    // key to resolve, and this test needs the state from before that.
    void apiKeyRowIsNotSetWhileUnresolved()
    {
        // A 200 ms store delay keeps the key unresolved while the first row text is read.
        m_store->store->delayMs = 200;
        m_store->store->entries.insert(PrefKeys::geminiApiKey, QStringLiteral("AIzaOWN"));
        m_c = std::make_unique<ProviderContainer>();
        m_ui = std::make_unique<RecordingSettingsUi>();
        m_ctl = std::make_unique<SettingsController>(settingsCollaborators(*m_c), *m_ui);
        // Until the key has loaded, the row reads "Not set" even though a key is stored.
        QCOMPARE(m_ctl->apiKeyValue(), QStringLiteral("Not set"));
        // The spy is attached after the first read, so it counts only the changes caused by the
        // key resolving.
        QSignalSpy changed(m_ctl.get(), &SettingsController::changed);
        QTRY_COMPARE(m_ctl->apiKeyValue(), QStringLiteral("Set"));
        QVERIFY(changed.count() > 0);
    }

    // Tapping consent while it is On stores "false", shows Off, announces the change in one snack
    // and opens no consent sheet.
    void consentFromOnStoresFalseAndSaysSo()
    {
        start({{PrefKeys::cloudAiConsent, "true"}});
        runTask(m_ctl->tapConsent());
        QCOMPARE(m_ctl->consentValue(), QStringLiteral("Off"));
        QCOMPARE(m_store->store->entries.value(PrefKeys::cloudAiConsent), QStringLiteral("false"));
        QCOMPARE(m_ui->snacks, QStringList{"Cloud AI disabled"});
        QCOMPARE(m_ui->consentSheets, 0);
    }

    void consentFromOffOrAskResetsAndAsks_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("off") << "false";
        QTest::newRow("ask") << "";
    }

    // From Off or undecided, a tap removes the stored entry so the row returns to Ask, and opens
    // exactly one consent sheet with no snack.
    void consentFromOffOrAskResetsAndAsks()
    {
        QFETCH(QString, stored);
        // An empty "stored" value means nothing is seeded, which is the undecided case.
        start(stored.isEmpty() ? Prefs{} : Prefs{{PrefKeys::cloudAiConsent, stored}});
        runTask(m_ctl->tapConsent());
        QCOMPARE(m_ctl->consentValue(), QStringLiteral("Ask"));
        QVERIFY(!m_store->store->entries.contains(PrefKeys::cloudAiConsent));
        QCOMPARE(m_ui->consentSheets, 1);
        QVERIFY(m_ui->snacks.isEmpty());
    }

    void consentAfterTheScreenWentAwayDoesNothingMore()
    {
        start({{PrefKeys::cloudAiConsent, "true"}});
        // Marks the screen as gone: the stored change still takes effect, but no snack follows.
        m_ui->shown = false;
        runTask(m_ctl->tapConsent());
        QCOMPARE(m_ctl->consentValue(), QStringLiteral("Off"));
        QVERIFY(m_ui->snacks.isEmpty());
    }

    void replayTutorialResetsAndReturnsToTheFirstPage()
    {
        start({{PrefKeys::tutorialMainCompleted, "true"}, {PrefKeys::tutorialMemoriesTip, "true"}});
        auto &tutorial = m_c->read(tutorialServiceProvider);
        // Loads the tutorial service so its flags reflect the seeded entries before the reset is
        // checked.
        runTask(tutorial.load());
        QVERIFY(tutorial.mainCompleted);
        runTask(m_ctl->replayTutorial());
        QVERIFY(!tutorial.mainCompleted && !tutorial.memoriesTipDone);
        // The replay removes both tutorial keys instead of writing "false".
        QVERIFY(!m_store->store->entries.contains(PrefKeys::tutorialMainCompleted));
        QVERIFY(!m_store->store->entries.contains(PrefKeys::tutorialMemoriesTip));
        QCOMPARE(m_ui->snacks, QStringList{QString::fromUtf8("Tutorial reset — go to Record tab to start")});
        // pops counts returns to the first page; the second replay below, with the screen gone,
        // must not add one.
        QCOMPARE(m_ui->pops, 1);

        m_ui->shown = false;
        runTask(m_ctl->replayTutorial());
        QCOMPARE(m_ui->pops, 1);
    }

    // Save trims, Remove clears; a blank field and Cancel change nothing; a reopened dialog reads afresh.
    void apiKeyDialogFlow()
    {
        start();
        using A = SettingsUi::KeyAction;
        // keyAnswers scripts what the recording UI answers to each dialog that opens.
        m_ui->keyAnswers = {{A::save, QStringLiteral("  AIzaTEST123  ")}};
        runTask(m_ctl->openApiKeyDialog());
        // QTRY because the saved key reaches the row asynchronously; the stored value must be the
        // trimmed key.
        QTRY_COMPARE(m_ctl->apiKeyValue(), QStringLiteral("Set"));
        QCOMPARE(m_store->store->entries.value(PrefKeys::geminiApiKey), QStringLiteral("AIzaTEST123"));
        // With nothing stored, the first dialog opens empty and offers no Remove.
        QCOMPARE(m_ui->keyDialogs.last().initialKey, QString());
        QVERIFY(!m_ui->keyDialogs.last().canRemove);

        // A Save of whitespace only (empty once trimmed), a Cancel with text, and a dismissal must
        // each leave the stored key untouched.
        for (const SettingsUi::KeyAnswer &a :
             {SettingsUi::KeyAnswer{A::save, QStringLiteral("   ")},
              SettingsUi::KeyAnswer{A::cancel, QStringLiteral("AIzaOTHER")}, SettingsUi::KeyAnswer{A::dismissed, {}}}) {
            m_ui->keyAnswers = {a};
            runTask(m_ctl->openApiKeyDialog());
            // Gives any store write time to land before the test checks that nothing changed.
            QTest::qWait(20);
            QCOMPARE(m_store->store->entries.value(PrefKeys::geminiApiKey), QStringLiteral("AIzaTEST123"));
            // Each reopening reads the stored key afresh as its initial text and offers Remove.
            QCOMPARE(m_ui->keyDialogs.last().initialKey, QStringLiteral("AIzaTEST123"));
            QVERIFY(m_ui->keyDialogs.last().canRemove);
        }

        m_ui->keyAnswers = {{A::remove, {}}};
        runTask(m_ctl->openApiKeyDialog());
        // After Remove, the provider settles on GeminiApiKeyNotifier::proxy rather than an empty
        // value, yet the row still reads "Not set" and the store entry is gone.
        QTRY_COMPARE(m_c->read(geminiApiKeyProvider).state(), std::optional<QString>(GeminiApiKeyNotifier::proxy));
        QCOMPARE(m_ctl->apiKeyValue(), QStringLiteral("Not set"));
        QVERIFY(!m_store->store->entries.contains(PrefKeys::geminiApiKey));
        // Reopening after removal shows an empty field with no Remove again.
        runTask(m_ctl->openApiKeyDialog());
        QCOMPARE(m_ui->keyDialogs.last().initialKey, QString());
        QVERIFY(!m_ui->keyDialogs.last().canRemove);
    }

    // The dialog's link opens the guide; the guide's button opens the dialog again; the FAQ's key card
    // opens the guide.
    void dialogGuideAndFaqLeadToEachOther()
    {
        start();
        using A = SettingsUi::KeyAction;
        // The first dialog answers guide, and the guide answers true, which opens a second dialog
        // that cancels: two dialogs, one guide.
        m_ui->keyAnswers = {{A::guide, {}}, {A::cancel, {}}};
        m_ui->guideAnswers = {true};
        runTask(m_ctl->openApiKeyDialog());
        QCOMPARE(m_ui->keyDialogs.size(), 2);
        QCOMPARE(m_ui->guides, 1);

        // The FAQ's first answer (true) opens the guide, and the guide's false answer opens no
        // dialog, so guides rises to 2 while keyDialogs stays at 2.
        m_ui->faqAnswers = {true, false};
        m_ui->guideAnswers = {false};
        runTask(m_ctl->openHelpFaq());
        QCOMPARE(m_ui->guides, 2);
        QCOMPARE(m_ui->keyDialogs.size(), 2);
        // The FAQ's second answer is false, so no guide follows: faqs reaches 2 and guides stays
        // at 2.
        runTask(m_ctl->openHelpFaq());
        QCOMPARE(m_ui->faqs, 2);
        QCOMPARE(m_ui->guides, 2);
    }

    void reminderRowsSwitchAndFollow()
    {
        start();
        QCOMPARE(m_ctl->recordingReminderValue(), QStringLiteral("Off"));
        QCOMPARE(m_ctl->syncReminderValue(), QStringLiteral("Off"));
        // tapRecordingReminder is awaited with runTask, while tapSyncReminder below is called
        // directly, so its effects are polled for with QTRY.
        runTask(m_ctl->tapRecordingReminder());
        QTRY_COMPARE(m_ctl->recordingReminderValue(), QStringLiteral("On"));
        QTRY_COMPARE(m_store->store->entries.value(PrefKeys::recordingReminderEnabled), QStringLiteral("true"));
        runTask(m_ctl->tapRecordingReminder());
        QTRY_COMPARE(m_ctl->recordingReminderValue(), QStringLiteral("Off"));
        m_ctl->tapSyncReminder();
        QTRY_COMPARE(m_ctl->syncReminderValue(), QStringLiteral("On"));
        QTRY_COMPARE(m_store->store->entries.value(PrefKeys::syncReminderEnabled), QStringLiteral("true"));
    }

    // The local wipe rebuilds both reminder switches under an open settings tab: a tap on a rebuilt
    // switch still redraws its row.
    void reminderRowsFollowTheSwitchesAWipeRebuilds()
    {
        start();
        // Invalidating both reminder providers rebuilds their switches while the controller stays
        // alive.
        m_c->invalidate(recordingReminderEnabledProvider);
        m_c->invalidate(syncReminderEnabledProvider);
        QTest::qWait(20);
        // Attached after the rebuild, so it counts only signals that come from taps on the rebuilt
        // switches.
        QSignalSpy changed(m_ctl.get(), &SettingsController::changed);
        m_ctl->tapSyncReminder();
        QTRY_COMPARE(m_ctl->syncReminderValue(), QStringLiteral("On"));
        QTRY_VERIFY(changed.count() > 0);
        // Cleared so that the next check counts only the recording reminder's tap.
        changed.clear();
        runTask(m_ctl->tapRecordingReminder());
        QTRY_COMPARE(m_ctl->recordingReminderValue(), QStringLiteral("On"));
        QTRY_VERIFY(changed.count() > 0);
    }

    void outsideLinksGoThroughTheLauncher()
    {
        // Both variables are set before Deployment::reload() and before the controller is built,
        // so the links use these values.
        qputenv("NORVEL_SUPPORT_EMAIL", "help@example.org");
        qputenv("NORVEL_PRIVACY_URL", "https://example.org/privacy");
        Deployment::reload();
        m_c = std::make_unique<ProviderContainer>();
        auto launcher = std::make_shared<RecordingUrlLauncher>();
        launcher->succeed = false; // the outcome is ignored
        // Routes every opened URL into the recording launcher.
        m_c->overrideWith(urlLauncherProvider, [launcher](ProviderContainer &) { return launcher; });
        m_ui = std::make_unique<RecordingSettingsUi>();
        m_ctl = std::make_unique<SettingsController>(settingsCollaborators(*m_c), *m_ui);
        // All four links reach the launcher even though it reports failure.
        m_ctl->openLink(SettingsController::Link::contactSupport);
        m_ctl->openLink(SettingsController::Link::privacyPolicy);
        m_ctl->openLink(SettingsController::Link::termsOfService);
        m_ctl->openLink(SettingsController::Link::accountDeletion);
        // Unset and reloaded again so the process-wide deployment values return to their unset
        // state.
        qunsetenv("NORVEL_SUPPORT_EMAIL");
        qunsetenv("NORVEL_PRIVACY_URL");
        Deployment::reload();
        QCOMPARE(launcher->opened.size(), 4);
        // The support link is a mailto to the configured address with a subject query; the privacy
        // link equals the configured URL; every link after the first is https.
        QCOMPARE(launcher->opened[0].scheme(), QStringLiteral("mailto"));
        QCOMPARE(launcher->opened[0].path(), QStringLiteral("help@example.org"));
        QCOMPARE(QUrlQuery(launcher->opened[0]).queryItemValue(QStringLiteral("subject")),
                 QStringLiteral("Norvelo Support"));
        QCOMPARE(launcher->opened[1], QUrl(QStringLiteral("https://example.org/privacy")));
        for (const QUrl &u : launcher->opened.mid(1))
            QCOMPARE(u.scheme(), QStringLiteral("https"));
        // A failed open produces no snack.
        QVERIFY(m_ui->snacks.isEmpty());
    }
};

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(SettingsControllerTest)
#include "settings_controller_test.moc"
