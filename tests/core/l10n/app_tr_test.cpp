/*
 * Checks translation lookup and placeholder filling, and the mapping from a device locale to a
 * supported UI language. It also checks AppLocaleNotifier, which loads a stored language choice,
 * publishes it, saves changes and makes AppTr's current language follow. Data-driven rows pair
 * inputs with expected outputs. The notifier tests swap in an in-memory store through
 * MemorySecureStoreGuard and wait for isLoaded before checking the state.
 */
#include "core/l10n/app_locale_notifier.h"
#include "core/l10n/app_tr.h"
#include "core/utils/preference_keys.h"
#include "coro_test.h"
#include "memory_secure_store.h"

#include <QtTest>

using namespace norvel;
using namespace norvel::test;

class AppTrTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lookupFallsBackToEnglishThenKey_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // Lookup goes to the requested language, then English, then the key itself.
        // continueAsGuest has no Japanese entry, and an unknown language code falls back to
        // English.
        QTest::newRow("english") << "en"
                                 << "theme"
                                 << "Theme";
        QTest::newRow("guest-only-english") << "ja"
                                            << "continueAsGuest"
                                            << "Continue as Guest";
        QTest::newRow("unknown-language") << "xx"
                                          << "autoStopTimer"
                                          << "Auto-stop timer";
        // A key found in no table comes back unchanged.
        QTest::newRow("unknown-key") << "ja"
                                     << "noSuchKeyAnywhere"
                                     << "noSuchKeyAnywhere";
        QTest::newRow("run-time-family") << "en"
                                         << "feedbackTag_slow"
                                         << "Too slow";
    }
    void lookupFallsBackToEnglishThenKey()
    {
        QFETCH(QString, lang);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(norvel::tr(lang, key), expected);
    }

    void placeholdersAreFilledInOnePass_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("expected");
        // Uses the real English text, so this row also depends on that table entry and its two
        // placeholders.
        QTest::newRow("tag-and-count") << AppTr::tr("en", "removeTagEverywhereConfirm")
                                       << QVariantMap{{"tag", "work"}, {"count", 3}}
                                       << "This removes #work from all 3 notes that use it. This cannot be undone.";
        QTest::newRow("twice") << "{count} of {count}" << QVariantMap{{"count", 2}} << "2 of 2";
        // Filling is single-pass: the "{count}" inserted for tag stays literal, while the original
        // {count} becomes 5.
        QTest::newRow("value-holds-placeholder")
            << "#{tag} ({count})" << QVariantMap{{"tag", "{count}"}, {"count", 5}} << "#{count} (5)";
        // A placeholder with no matching parameter and an unclosed brace are both left as written.
        QTest::newRow("missing-param-stays") << "{index} / {count}" << QVariantMap{{"count", 4}} << "{index} / 4";
        QTest::newRow("unclosed-brace") << "a {b" << QVariantMap{{"b", 1}} << "a {b";
    }
    void placeholdersAreFilledInOnePass()
    {
        QFETCH(QString, text);
        QFETCH(QVariantMap, params);
        QFETCH(QString, expected);
        QCOMPARE(AppTr::fill(text, params), expected);
    }

    void uiLanguageFromDeviceLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // The legacy code "in" maps to "id". Country, script and ".UTF-8" suffixes are dropped,
        // and a language without a table (cs, or the C locale) falls back to en.
        QTest::newRow("legacy-indonesian") << "in_ID"
                                           << "id";
        QTest::newRow("portugal") << "pt_PT"
                                  << "pt";
        QTest::newRow("taiwan") << "zh_TW"
                                << "zh";
        QTest::newRow("script") << "zh_Hant_TW"
                                << "zh";
        QTest::newRow("czech") << "cs_CZ"
                               << "en";
        QTest::newRow("posix-suffix") << "ja_JP.UTF-8"
                                      << "ja";
        QTest::newRow("c-locale") << "C"
                                  << "en";
    }
    void uiLanguageFromDeviceLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(AppLocaleNotifier::uiLanguageForLocale(locale), expected);
    }

    void storedLanguageReplacesDeviceLanguageOnlyWhenSupported_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");
        // A stored value replaces the device language only when it exactly matches a supported
        // code. With "JA" or "cs", the "de" taken from de_AT stays.
        QTest::newRow("absent") << QVariant() << "de";
        QTest::newRow("supported") << QVariant("fr") << "fr";
        QTest::newRow("capitals") << QVariant("JA") << "de";
        QTest::newRow("unsupported") << QVariant("cs") << "de";
    }
    void storedLanguageReplacesDeviceLanguageOnlyWhenSupported()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        MemorySecureStoreGuard guard;
        if (stored.isValid())
            guard.store->entries.insert(PrefKeys::appUiLanguage, stored.toString());
        AppLocaleNotifier n(QStringLiteral("de_AT"));
        // Loading the stored choice is asynchronous, so the state is read only after isLoaded.
        QTRY_VERIFY(n.isLoaded());
        QCOMPARE(n.state(), expected);
        QCOMPARE(AppTr::currentLanguage(), expected);
    }

    void setPublishesThenStoresAndLookupsFollow()
    {
        MemorySecureStoreGuard guard;
        AppLocaleNotifier n(QStringLiteral("en_US"));
        QTRY_VERIFY(n.isLoaded());
        // set publishes the new language and writes it under appUiLanguage. AppTr::t then looks up
        // in Japanese, where continueAsGuest falls back to English.
        runTask(n.set(QStringLiteral("ja")));
        QCOMPARE(n.state(), QStringLiteral("ja"));
        QCOMPARE(guard.store->entries.value(PrefKeys::appUiLanguage), QStringLiteral("ja"));
        QCOMPARE(AppTr::t(QStringLiteral("continueAsGuest")), QStringLiteral("Continue as Guest"));
        runTask(n.set(QStringLiteral("en")));
        QCOMPARE(AppTr::t(QStringLiteral("theme")), QStringLiteral("Theme"));
    }

    void failedReadKeepsDeviceLanguage()
    {
        MemorySecureStoreGuard guard;
        // With every store call failing, the notifier still finishes loading and keeps "ko" from
        // ko_KR.
        guard.store->failAll = true;
        AppLocaleNotifier n(QStringLiteral("ko_KR"));
        QTRY_VERIFY(n.isLoaded());
        QCOMPARE(n.state(), QStringLiteral("ko"));
    }
};

QTEST_GUILESS_MAIN(AppTrTest)
#include "app_tr_test.moc"
