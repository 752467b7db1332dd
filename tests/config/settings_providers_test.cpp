/*
 * Tests every settings notifier through the real keychain, each under a fresh keychain service
 * name for the run. A name-keyed table gives each setting three callbacks: its state as text, a
 * check that its load is over, and an action, so one data-driven test covers them all. That test
 * seeds keychain entries, reads the notifier, waits for the load, applies the action, and compares
 * the state text and the entire stored set of preference keys. The remaining tests cover timing
 * and failure cases: the default answered before the load, a set that lands before the load, log
 * content, the Gemini key reset after a wipe, and a backend that throws on every call.
 */
#include "config/app_locale_provider.h"
#include "config/settings_providers.h"
#include "core/utils/preference_keys.h"
#include "coro_test.h"
#include "log_capture.h"
#include "memory_secure_store.h"
#include "services/ai_service.h"

#include <QUuid>
#include <QtTest>

#include <functional>

using namespace norvel;
using namespace norvel::test;

namespace {

// Boolean states become "true" or "false" so they compare as text against the table's expected
// column.
QString flag(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

QString opt(const std::optional<QString> &v)
{
    return v ? *v : QStringLiteral("<none>");
}

// One setting as the test drives it: its state as text, whether its load is over, and its setter.
struct Setting
{
    // Renders the notifier's state as the text the expected column holds.
    std::function<QString(ProviderContainer &)> state;
    // True once the notifier's stored value has arrived; the Gemini key uses isResolved instead.
    std::function<bool(ProviderContainer &)> loaded;
    // Applies the row's action text; playbackSpeed and nudge ignore the text and always cycle or
    // dismiss.
    std::function<void(ProviderContainer &, const QString &)> act;
};

template<class N>
bool isLoaded(ProviderContainer &c, const Provider<N> &p)
{
    return c.read(p).isLoaded();
}

const QMap<QString, Setting> &settings()
{
    // Built once on first use; the keys are the values of roundTrip's setting column.
    static const QMap<QString, Setting> map{
        {"theme",
         {[](ProviderContainer &c) { return themeModeName(c.read(themeModeProvider).state()); },
          [](ProviderContainer &c) { return isLoaded(c, themeModeProvider); },
          [](ProviderContainer &c, const QString &a) {
              // The action must be a valid theme name, since the looked-up value is dereferenced
              // unchecked.
              runTask(c.read(themeModeProvider).set(*themeModeFromName(a)));
          }}},
        {"autoStop",
         {[](ProviderContainer &c) { return QString::number(c.read(autoStopProvider).state()); },
          [](ProviderContainer &c) { return isLoaded(c, autoStopProvider); },
          [](ProviderContainer &c, const QString &a) { runTask(c.read(autoStopProvider).set(a.toInt())); }}},
        {"detailLevel",
         {[](ProviderContainer &c) { return QString::number(c.read(defaultDetailLevelProvider).state()); },
          [](ProviderContainer &c) { return isLoaded(c, defaultDetailLevelProvider); },
          [](ProviderContainer &c, const QString &a) { runTask(c.read(defaultDetailLevelProvider).set(a.toInt())); }}},
        {"locked",
         {[](ProviderContainer &c) { return flag(c.read(detailLevelLockedProvider).state()); },
          [](ProviderContainer &c) { return isLoaded(c, detailLevelLockedProvider); },
          [](ProviderContainer &c, const QString &a) { runTask(c.read(detailLevelLockedProvider).set(a == "true")); }}},
        {"summaryLanguage",
         {[](ProviderContainer &c) { return opt(c.read(summaryLanguageProvider).state()); },
          [](ProviderContainer &c) { return isLoaded(c, summaryLanguageProvider); },
          [](ProviderContainer &c, const QString &a) {
              // Setting none clears the value, and the "summary set none removes" row shows the
              // entry is then removed from the keychain.
              runTask(c.read(summaryLanguageProvider).set(a == "<none>" ? std::nullopt : std::optional<QString>(a)));
          }}},
        {"recordingLanguage",
         {[](ProviderContainer &c) { return c.read(recordingLanguageProvider).state().id; },
          [](ProviderContainer &c) { return isLoaded(c, recordingLanguageProvider); },
          [](ProviderContainer &c, const QString &a) {
              // The id must be a known recording language, since the lookup result is dereferenced
              // unchecked.
              runTask(c.read(recordingLanguageProvider).set(*recordingLanguageById(a)));
          }}},
        {"playbackSpeed",
         {[](ProviderContainer &c) { return PlaybackSpeedNotifier::speedText(c.read(playbackSpeedProvider).state()); },
          [](ProviderContainer &c) { return isLoaded(c, playbackSpeedProvider); },
          [](ProviderContainer &c, const QString &) { runTask(c.read(playbackSpeedProvider).cycle()); }}},
        {"transcriptionMode",
         {[](ProviderContainer &c) { return transcriptionModeName(c.read(transcriptionModeProvider).state()); },
          [](ProviderContainer &c) { return isLoaded(c, transcriptionModeProvider); },
          [](ProviderContainer &c, const QString &a) {
              runTask(c.read(transcriptionModeProvider).set(*transcriptionModeFromName(a)));
          }}},
        {"syncLanguages",
         {[](ProviderContainer &c) { return c.read(syncLanguagesProvider).state().join('|'); },
          [](ProviderContainer &c) { return isLoaded(c, syncLanguagesProvider); },
          [](ProviderContainer &c, const QString &a) { runTask(c.read(syncLanguagesProvider).set(a.split('|'))); }}},
        {"nudge",
         {[](ProviderContainer &c) { return flag(c.read(cloudAiNudgeDismissedProvider).state()); },
          [](ProviderContainer &c) { return isLoaded(c, cloudAiNudgeDismissedProvider); },
          [](ProviderContainer &c, const QString &) { runTask(c.read(cloudAiNudgeDismissedProvider).dismiss()); }}},
        {"appLocale",
         {[](ProviderContainer &c) { return c.read(appLocaleProvider).state(); },
          [](ProviderContainer &c) { return isLoaded(c, appLocaleProvider); },
          [](ProviderContainer &c, const QString &a) { runTask(c.read(appLocaleProvider).set(a)); }}},
        // The key source together with the AI client's mode, which the notifier switches.
        {"geminiKey",
         {[](ProviderContainer &c) {
              const auto &ai = c.read(aiServiceProvider);
              // The state joins the key source with the AI client's mode, for example "k1 direct
              // k1" for a stored key or "proxy via proxy" when none is stored.
              return opt(c.read(geminiApiKeyProvider).state())
                  + (ai.useProxy ? " via proxy" : " direct " + ai.apiKey());
          },
          [](ProviderContainer &c) { return c.read(geminiApiKeyProvider).isResolved(); },
          [](ProviderContainer &c, const QString &a) {
              auto &n = c.read(geminiApiKeyProvider);
              // Steps are separated by ';' and run in order: "k2;clear" sets k2 and then clears
              // it, ending in proxy mode with no stored entry.
              for (const QString &step : a.split(';')) {
                  if (step == "clear")
                      runTask(n.clearKey());
                  else if (step == "reset")
                      runTask(n.reset());
                  else
                      runTask(n.setKey(step));
              }
          }}},
    };
    return map;
}

using Entries = QMap<QString, QString>;

} // namespace

// Lets QFETCH carry the map as a data-column type.
Q_DECLARE_METATYPE(Entries)

// Every setting through the real keychain: its key, default, validity rules and stored form.
class SettingsProvidersTest : public QObject
{
    Q_OBJECT

    static Entries storedEntries()
    {
        // Reads every key PrefKeys::all() lists, so a row also fails if a setting writes or
        // rewrites any key other than its own.
        Entries out;
        for (const QString &k : PrefKeys::all()) {
            if (auto v = runTask(secureStorage().read(k)))
                out.insert(k, *v);
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A unique keychain service name per run keeps these writes apart from any other keychain
        // entries.
        qputenv("NORVEL_KEYCHAIN_SERVICE",
                ("norvel-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces)).toUtf8());
        // With no test backend set, calls go through the real keychain; the failing-store test
        // restores this at its end.
        SafeSecureStorage::setBackendForTesting(nullptr);
    }

    // Each test starts from an empty store, and the run removes its entries when it ends.
    void init() { runTask(secureStorage().deleteAll()); }
    void cleanupTestCase() { runTask(secureStorage().deleteAll()); }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<Entries>("stored"); // written before the notifier is first read
        QTest::addColumn<QString>("action"); // empty: only load
        QTest::addColumn<QString>("expected"); // state after load and action
        QTest::addColumn<Entries>("after"); // the whole store afterwards

        // Short names for the two keys the transcription-mode rows use.
        const QString tm = PrefKeys::transcriptionMode, consent = PrefKeys::cloudAiConsent;
        auto row = [](const char *name, const QString &setting, Entries stored, const QString &action,
                      const QString &expected,
                      Entries after) { QTest::newRow(name) << setting << stored << action << expected << after; };

        // Invalid stored text falls back to the default without the stored entry being rewritten:
        // "Dark" loads as system and stays "Dark" in the after column.
        row("theme default", "theme", {}, "", "system", {});
        row("theme stored", "theme", {{PrefKeys::themeMode, "dark"}}, "", "dark", {{PrefKeys::themeMode, "dark"}});
        row("theme capitals ignored", "theme", {{PrefKeys::themeMode, "Dark"}}, "", "system",
            {{PrefKeys::themeMode, "Dark"}});
        row("theme set", "theme", {}, "light", "light", {{PrefKeys::themeMode, "light"}});

        // Auto-stop accepts only positive numbers: "abc", "0" and "-5" load as 900, and setting 0
        // is ignored without writing anything.
        row("auto-stop default", "autoStop", {}, "", "900", {});
        row("auto-stop stored", "autoStop", {{PrefKeys::autoStopSeconds, "60"}}, "", "60",
            {{PrefKeys::autoStopSeconds, "60"}});
        row("auto-stop letters", "autoStop", {{PrefKeys::autoStopSeconds, "abc"}}, "", "900",
            {{PrefKeys::autoStopSeconds, "abc"}});
        row("auto-stop zero stored", "autoStop", {{PrefKeys::autoStopSeconds, "0"}}, "", "900",
            {{PrefKeys::autoStopSeconds, "0"}});
        row("auto-stop negative stored", "autoStop", {{PrefKeys::autoStopSeconds, "-5"}}, "", "900",
            {{PrefKeys::autoStopSeconds, "-5"}});
        row("auto-stop set", "autoStop", {}, "1800", "1800", {{PrefKeys::autoStopSeconds, "1800"}});
        row("auto-stop set zero ignored", "autoStop", {}, "0", "900", {});

        // The detail rows accept 0 and 2 and reject 3, -1 and 5, which leaves the default of 1.
        row("detail default", "detailLevel", {}, "", "1", {});
        row("detail stored 0", "detailLevel", {{PrefKeys::defaultDetailLevel, "0"}}, "", "0",
            {{PrefKeys::defaultDetailLevel, "0"}});
        row("detail stored 3", "detailLevel", {{PrefKeys::defaultDetailLevel, "3"}}, "", "1",
            {{PrefKeys::defaultDetailLevel, "3"}});
        row("detail stored -1", "detailLevel", {{PrefKeys::defaultDetailLevel, "-1"}}, "", "1",
            {{PrefKeys::defaultDetailLevel, "-1"}});
        row("detail set 2", "detailLevel", {}, "2", "2", {{PrefKeys::defaultDetailLevel, "2"}});
        row("detail set 5 ignored", "detailLevel", {}, "5", "1", {});

        // Unlike the theme, the lock reads its text regardless of case: "TRUE" is true.
        row("locked default", "locked", {}, "", "true", {});
        row("locked capitals", "locked", {{PrefKeys::detailLevelLocked, "TRUE"}}, "", "true",
            {{PrefKeys::detailLevelLocked, "TRUE"}});
        row("locked false", "locked", {{PrefKeys::detailLevelLocked, "false"}}, "", "false",
            {{PrefKeys::detailLevelLocked, "false"}});
        row("locked set", "locked", {}, "false", "false", {{PrefKeys::detailLevelLocked, "false"}});

        row("summary default", "summaryLanguage", {}, "", "<none>", {});
        row("summary stored", "summaryLanguage", {{PrefKeys::summaryLanguage, "Japanese"}}, "", "Japanese",
            {{PrefKeys::summaryLanguage, "Japanese"}});
        // An empty stored language counts as none.
        row("summary stored empty", "summaryLanguage", {{PrefKeys::summaryLanguage, ""}}, "", "<none>",
            {{PrefKeys::summaryLanguage, ""}});
        row("summary set", "summaryLanguage", {}, "French", "French", {{PrefKeys::summaryLanguage, "French"}});
        row("summary set none removes", "summaryLanguage", {{PrefKeys::summaryLanguage, "Japanese"}}, "<none>",
            "<none>", {});

        row("recording default", "recordingLanguage", {}, "", "auto", {});
        row("recording stored", "recordingLanguage", {{PrefKeys::recordingLanguage, "ja_JP"}}, "", "ja_JP",
            {{PrefKeys::recordingLanguage, "ja_JP"}});
        // An id outside the known languages loads as auto and leaves the entry in place.
        row("recording unknown id", "recordingLanguage", {{PrefKeys::recordingLanguage, "cs_CZ"}}, "", "auto",
            {{PrefKeys::recordingLanguage, "cs_CZ"}});
        row("recording set", "recordingLanguage", {}, "de_DE", "de_DE", {{PrefKeys::recordingLanguage, "de_DE"}});

        row("speed default", "playbackSpeed", {}, "", "1.0", {});
        // "1.50" reads as the 1.5 step; "1.75" is not a step and reads as 1.0; cycling from 2.0
        // wraps to 1.0 and stores "1.0".
        row("speed 1.50", "playbackSpeed", {{PrefKeys::playbackSpeed, "1.50"}}, "", "1.5",
            {{PrefKeys::playbackSpeed, "1.50"}});
        row("speed 1.75", "playbackSpeed", {{PrefKeys::playbackSpeed, "1.75"}}, "", "1.0",
            {{PrefKeys::playbackSpeed, "1.75"}});
        row("speed cycle from 1.0", "playbackSpeed", {}, "cycle", "1.25", {{PrefKeys::playbackSpeed, "1.25"}});
        row("speed cycle wraps", "playbackSpeed", {{PrefKeys::playbackSpeed, "2.0"}}, "cycle", "1.0",
            {{PrefKeys::playbackSpeed, "1.0"}});

        // With no stored mode, consent decides: only "true" gives gemini. "speechToText" is
        // migrated and rewritten as whisper, the only load here that changes the store; junk such
        // as "cloud" reads as gemini but is kept.
        row("mode absent, no consent", "transcriptionMode", {}, "", "whisper", {});
        row("mode absent, declined", "transcriptionMode", {{consent, "false"}}, "", "whisper", {{consent, "false"}});
        row("mode absent, consent", "transcriptionMode", {{consent, "true"}}, "", "gemini", {{consent, "true"}});
        row("mode migrated", "transcriptionMode", {{tm, "speechToText"}}, "", "whisper", {{tm, "whisper"}});
        row("mode stored gemini", "transcriptionMode", {{tm, "gemini"}}, "", "gemini", {{tm, "gemini"}});
        row("mode stored junk", "transcriptionMode", {{tm, "cloud"}}, "", "gemini", {{tm, "cloud"}});
        row("mode set", "transcriptionMode", {{consent, "true"}}, "whisper", "whisper",
            {{tm, "whisper"}, {consent, "true"}});

        row("sync default", "syncLanguages", {}, "", "__source__", {});
        // Stored text splits on commas, dropping empty parts and repeats, so ",ja,,ja," gives ja.
        // Empty text gives "__source__"; a space is kept, as in " fr". Setting dedups and stores
        // the list comma-joined.
        row("sync empty parts and repeat", "syncLanguages", {{PrefKeys::syncLanguages, ",ja,,ja,"}}, "", "ja",
            {{PrefKeys::syncLanguages, ",ja,,ja,"}});
        row("sync empty text", "syncLanguages", {{PrefKeys::syncLanguages, ""}}, "", "__source__",
            {{PrefKeys::syncLanguages, ""}});
        row("sync blank kept", "syncLanguages", {{PrefKeys::syncLanguages, "__source__, fr"}}, "", "__source__| fr",
            {{PrefKeys::syncLanguages, "__source__, fr"}});
        row("sync set", "syncLanguages", {}, "ja|__source__|ja", "ja|__source__",
            {{PrefKeys::syncLanguages, "ja,__source__"}});

        row("nudge default", "nudge", {}, "", "false", {});
        row("nudge stored", "nudge", {{PrefKeys::cloudAiNudgeDismissed, "true"}}, "", "true",
            {{PrefKeys::cloudAiNudgeDismissed, "true"}});
        row("nudge dismiss", "nudge", {}, "dismiss", "true", {{PrefKeys::cloudAiNudgeDismissed, "true"}});

        row("ui language stored", "appLocale", {{PrefKeys::appUiLanguage, "fr"}}, "", "fr",
            {{PrefKeys::appUiLanguage, "fr"}});
        row("ui language set", "appLocale", {}, "ja", "ja", {{PrefKeys::appUiLanguage, "ja"}});

        // An absent or empty key puts the client in proxy mode; a stored or newly set key switches
        // it to direct with that key.
        row("key absent is proxy", "geminiKey", {}, "", "proxy via proxy", {});
        row("key empty is proxy", "geminiKey", {{PrefKeys::geminiApiKey, ""}}, "", "proxy via proxy",
            {{PrefKeys::geminiApiKey, ""}});
        row("key stored", "geminiKey", {{PrefKeys::geminiApiKey, "k1"}}, "", "k1 direct k1",
            {{PrefKeys::geminiApiKey, "k1"}});
        row("key set switches to direct", "geminiKey", {}, "k2", "k2 direct k2", {{PrefKeys::geminiApiKey, "k2"}});
        row("key cleared after set", "geminiKey", {}, "k2;clear", "proxy via proxy", {});
    }

    void roundTrip()
    {
        QFETCH(QString, setting);
        QFETCH(Entries, stored);
        QFETCH(QString, action);
        QFETCH(QString, expected);
        QFETCH(Entries, after);

        // Seeded before the container exists, so the notifier's first read loads these entries.
        for (auto it = stored.begin(); it != stored.end(); ++it)
            runTask(secureStorage().write(it.key(), it.value()));

        const Setting &s = settings()[setting];
        ProviderContainer c;
        // Loads finish asynchronously, so the check is retried until it passes.
        QTRY_VERIFY(s.loaded(c));
        if (!action.isEmpty())
            s.act(c, action);
        QCOMPARE(s.state(c), expected);
        QCOMPARE(storedEntries(), after);
    }

    // Nobody waits for a load, so the first answer is always the default.
    void defaultIsAnsweredAtOnce()
    {
        runTask(secureStorage().write(PrefKeys::themeMode, QStringLiteral("dark")));
        ProviderContainer c;
        // The first read answers the default (system) even though "dark" is stored; the loaded
        // value arrives later.
        QCOMPARE(c.read(themeModeProvider).state(), ThemeMode::system);
        QTRY_COMPARE(c.read(themeModeProvider).state(), ThemeMode::dark);
    }

    // A value set while the stored one is still on its way is newer and stays.
    void setBeforeLoadWins()
    {
        runTask(secureStorage().write(PrefKeys::themeMode, QStringLiteral("dark")));
        runTask(secureStorage().write(PrefKeys::geminiApiKey, QStringLiteral("old")));
        ProviderContainer c;
        auto &theme = c.read(themeModeProvider);
        auto &key = c.read(geminiApiKeyProvider);
        // Confirms the set below happens while the load is still outstanding.
        QVERIFY(!theme.isLoaded());
        runTask(theme.set(ThemeMode::light));
        runTask(key.setKey(QStringLiteral("new")));
        QTRY_VERIFY(theme.isLoaded());
        // Gives any late load result time to arrive; it must not overwrite the newer values.
        QTest::qWait(50);
        QCOMPARE(theme.state(), ThemeMode::light);
        QCOMPARE(key.state(), std::optional<QString>("new"));
        // The key set before the load also reaches the AI client.
        QCOMPARE(c.read(aiServiceProvider).apiKey(), QStringLiteral("new"));
    }

    void migrationAndKeySourceAreLogged()
    {
        runTask(secureStorage().write(PrefKeys::transcriptionMode, QStringLiteral("speechToText")));
        runTask(secureStorage().write(PrefKeys::geminiApiKey, QStringLiteral("secret-key")));
        LogCapture log;
        ProviderContainer c;
        QTRY_VERIFY(c.read(transcriptionModeProvider).isLoaded());
        QTRY_VERIFY(c.read(geminiApiKeyProvider).isResolved());
        QVERIFY(log.contains("[Capture] Migrating stored speechToText → whisper (Live STT deferred this release)"));
        QVERIFY(log.contains("[GeminiKey] Using user-supplied direct key"));
        // No log line may contain the key's text.
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains("secret-key"), qPrintable(line));
    }

    // After a sign-out wipe the old account's key must not stay in use.
    void resetAfterWipeFallsBackToProxy()
    {
        runTask(secureStorage().write(PrefKeys::geminiApiKey, QStringLiteral("k1")));
        ProviderContainer c;
        auto &key = c.read(geminiApiKeyProvider);
        QTRY_VERIFY(key.isResolved());
        QVERIFY(!c.read(aiServiceProvider).useProxy);
        // The wipe removes the stored key, so the reset that follows finds none and falls back to
        // proxy.
        runTask(secureStorage().wipeOnSignOut());
        runTask(key.reset());
        QCOMPARE(key.state(), std::optional<QString>("proxy"));
        QVERIFY(c.read(aiServiceProvider).useProxy);
    }

    // The reset drops the old key from the client before the keychain answers, so no call made in
    // between goes out with it.
    void resetDropsTheKeyAtOnce()
    {
        MemorySecureStoreGuard keychain;
        keychain.store->entries.insert(PrefKeys::geminiApiKey, QStringLiteral("k1"));
        ProviderContainer c;
        auto &key = c.read(geminiApiKeyProvider);
        AiService &ai = c.read(aiServiceProvider);
        QTRY_VERIFY(key.isResolved());
        QCOMPARE(ai.apiKey(), QStringLiteral("k1"));

        keychain.store->entries.clear(); // the wipe removed it
        // The delay keeps the reset pending, so the checks below see the client in between,
        // already without the old key.
        keychain.store->delayMs = 100;
        bool done = false;
        auto running = flagWhenDone(key.reset(), &done);
        QVERIFY(!done);
        QVERIFY(ai.apiKey().isEmpty());
        QVERIFY(!ai.isConfigured());
        QTRY_VERIFY(done);
        QCOMPARE(key.state(), std::optional<QString>("proxy"));
        QVERIFY(ai.useProxy);
    }

    void failingStoreKeepsDefaultsAndPublishedValues()
    {
        // Every keychain call throws, so loads fail and writes are lost.
        struct Failing : SecureStoreBackend
        {
            QCoro::Task<std::optional<QString>> read(QString) override { throw SecureStoreException("locked"); }
            QCoro::Task<void> write(QString, QString) override { throw SecureStoreException("locked"); }
            QCoro::Task<void> remove(QString) override { throw SecureStoreException("locked"); }
        };
        SafeSecureStorage::setBackendForTesting(std::make_shared<Failing>());
        {
            ProviderContainer c;
            auto &stop = c.read(autoStopProvider);
            QTRY_VERIFY(stop.isLoaded());
            // The failed load leaves the default of 900; the set still publishes 60 although its
            // write throws, and the mode falls back to whisper.
            QCOMPARE(stop.state(), 900);
            runTask(stop.set(60));
            QCOMPARE(stop.state(), 60);
            auto &mode = c.read(transcriptionModeProvider);
            QTRY_VERIFY(mode.isLoaded());
            QCOMPARE(mode.state(), TranscriptionMode::whisper);
        }
        // Returns later tests to the real keychain.
        SafeSecureStorage::setBackendForTesting(nullptr);
    }
};

QTEST_GUILESS_MAIN(SettingsProvidersTest)
#include "settings_providers_test.moc"
