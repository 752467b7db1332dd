/*
 * Checks the secureStorage() facade over a swappable secret store. Values round-trip, a sign-out
 * wipe removes every registered key except device-level ones, and store failures are logged and
 * swallowed. Most tests use MemorySecureStoreGuard's in-memory store, whose entries, removed keys
 * and failAll switch the tests inspect. One test uses the real Secret Service over D-Bus, and one
 * scans the app sources for key literals missing from PrefKeys.
 */
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "coro_test.h"
#include "log_capture.h"
#include "memory_secure_store.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

class SecureStorageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A service name of our own keeps parallel test processes apart in the shared keyring.
        qputenv("NORVEL_KEYCHAIN_SERVICE",
                ("norvel-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces)).toUtf8());
    }

    void absentKeyReadsNothingAndLogsNothing()
    {
        MemorySecureStoreGuard guard;
        LogCapture log;
        // An absent key gives nullopt with no log line; a failing store also gives nullopt but
        // logs.
        QCOMPARE(runTask(secureStorage().read(PrefKeys::themeMode)), std::nullopt);
        QVERIFY(log.lines().isEmpty());
    }

    void valuesRoundTripExactly_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("flag") << "true";
        // An empty value must come back as an empty string, not as absent.
        QTest::newRow("empty") << "";
        QTest::newRow("unicode") << QString::fromUtf8("会議 ✓ \"quoted\"");
    }
    void valuesRoundTripExactly()
    {
        QFETCH(QString, value);
        MemorySecureStoreGuard guard;
        runTask(secureStorage().write(PrefKeys::summaryLanguage, value));
        QCOMPARE(runTask(secureStorage().read(PrefKeys::summaryLanguage)), std::optional<QString>(value));
        // Writing nullopt removes the key, so the next read is absent.
        runTask(secureStorage().write(PrefKeys::summaryLanguage, std::nullopt));
        QCOMPARE(runTask(secureStorage().read(PrefKeys::summaryLanguage)), std::nullopt);
    }

    void wipeOnSignOutKeepsDeviceSettings()
    {
        MemorySecureStoreGuard guard;
        runTask(secureStorage().write(PrefKeys::themeMode, QStringLiteral("dark")));
        runTask(secureStorage().write(PrefKeys::geminiApiKey, QStringLiteral("k")));
        runTask(secureStorage().write(PrefKeys::cloudSyncEnabled, QStringLiteral("true")));
        runTask(secureStorage().wipeOnSignOut());
        // Only the device-level theme setting is left; the API key and the sync flag are gone.
        QCOMPARE(guard.store->entries, (QMap<QString, QString>{{PrefKeys::themeMode, "dark"}}));
        // A kept key is never deleted, not even for a moment: a crash then would lose the setting.
        for (const QString &kept : PrefKeys::deviceLevel())
            QVERIFY2(!guard.store->removed.contains(kept), qPrintable(kept));
        // Every registered key that is not device-level must have been removed, so a key added to
        // PrefKeys is wiped unless it is listed as device-level.
        for (const QString &key : PrefKeys::all())
            QCOMPARE(guard.store->removed.contains(key), !PrefKeys::deviceLevel().contains(key));
    }

    void failingKeychainIsNeverSeenByCallers()
    {
        MemorySecureStoreGuard guard;
        // Every store call now fails. Each facade call must still return, the read with nullopt,
        // and log one line; remove is logged as delete.
        guard.store->failAll = true;
        LogCapture log;
        QCOMPARE(runTask(secureStorage().read("theme_mode")), std::nullopt);
        runTask(secureStorage().write("theme_mode", QStringLiteral("dark")));
        runTask(secureStorage().remove("theme_mode"));
        runTask(secureStorage().deleteAll());
        runTask(secureStorage().wipeOnSignOut());
        QCOMPARE(log.lines(),
                 (QStringList{
                     "[secureStorage] read(theme_mode) failed: keychain unavailable",
                     "[secureStorage] write(theme_mode) failed: keychain unavailable",
                     "[secureStorage] delete(theme_mode) failed: keychain unavailable",
                     "[secureStorage] deleteAll failed: keychain unavailable",
                     "[secureStorage] wipeOnSignOut failed: keychain unavailable",
                 }));
    }

    // The real Secret Service: what we write is visible to secret-tool and survives a new backend.
    void realKeychainRoundTrip()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no D-Bus session (run through scripts/test.sh)");
        // Setting nullptr drops the current backend, so the next call works through a fresh one on
        // the real keyring.
        SafeSecureStorage::setBackendForTesting(nullptr);
        LogCapture log;
        runTask(secureStorage().write(PrefKeys::themeMode, QStringLiteral("dark")));
        QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('\n')));
        QCOMPARE(runTask(secureStorage().read(PrefKeys::themeMode)), std::optional<QString>("dark"));

        QProcess tool;
        // secret-tool finds the item by its server and user attributes: the service name set in
        // initTestCase and the key.
        tool.start("secret-tool",
                   {"lookup", "server", qEnvironmentVariable("NORVEL_KEYCHAIN_SERVICE"), "user", PrefKeys::themeMode});
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()).trimmed(), QStringLiteral("dark"));

        SafeSecureStorage::setBackendForTesting(nullptr);
        // Resetting again shows the value is read back from the keyring, not kept by the old
        // backend.
        QCOMPARE(runTask(secureStorage().read(PrefKeys::themeMode)), std::optional<QString>("dark"));
        runTask(secureStorage().deleteAll());
        QCOMPARE(runTask(secureStorage().read(PrefKeys::themeMode)), std::nullopt);
    }

    // deleteAll and the wipe only know the registered keys: every key literal handed to the store must be there.
    void everyStoredKeyIsRegistered()
    {
        QDirIterator it(NORVEL_SOURCE_DIR "/src/app", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        // Matches only a quoted literal, bare or inside QStringLiteral, given as the first
        // argument to read, write or remove; a key passed as a PrefKeys constant is not captured.
        // For secureStorage().write(QStringLiteral("theme_mode"), v), the capture is theme_mode.
        static const QRegularExpression call(QStringLiteral(
            "secureStorage\\(\\)\\s*\\.\\s*(?:read|write|remove)\\(\\s*(?:QStringLiteral\\()?\"([^\"]+)\""));
        QStringList unknown;
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = call.globalMatch(text); m.hasNext();) {
                const QString key = m.next().captured(1);
                if (!PrefKeys::all().contains(key))
                    unknown << key;
            }
        }
        // The failure message lists every unregistered literal found, repeats included.
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(", ")));
    }
};

QTEST_GUILESS_MAIN(SecureStorageTest)
#include "secure_storage_test.moc"
