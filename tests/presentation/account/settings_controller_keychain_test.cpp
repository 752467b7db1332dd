/*
 * Checks that the user's own AI key, saved through SettingsController's key dialog, lands only in
 * secure storage and never in any file under home or in the log. Removing the key, or wiping local
 * data, must return the key provider to the proxy value. init clears any leftover key, then builds
 * the container, recording UI and controller and waits for the key provider to resolve. save feeds
 * the dialog one save answer and waits until the controller shows "Set".
 */
#include "config/app_service_providers.h"
#include "config/gemini_api_key_notifier.h"
#include "config/local_data_reset_targets.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "coro_test.h"
#include "log_capture.h"
#include "presentation/account/settings_controller.h"
#include "recording_settings_ui.h"
#include "services/ai_service.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

const QString kKey = QStringLiteral("AIzaTEST123");

// Files under the home folder that hold the text, in UTF-8 or UTF-16.
QStringList filesHolding(const QString &text)
{
    QStringList out;
    const QByteArray utf8 = text.toUtf8();
    // Raw UTF-16 in host byte order, two bytes per QChar, so keys written by code that stores wide
    // strings are also found.
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    // Walks every file under home recursively, including hidden and system files.
    QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // Skips files over 64 MiB and files it cannot open, which bounds what readAll loads.
        if (f.size() > 64 * 1024 * 1024 || !f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray data = f.readAll();
        if (data.contains(utf8) || data.contains(utf16))
            out << f.fileName();
    }
    return out;
}

} // namespace

// The own AI key through the desktop's Secret Service (the test environment runs one).
class SettingsControllerKeychainTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProviderContainer> m_c;
    std::unique_ptr<RecordingSettingsUi> m_ui;
    std::unique_ptr<SettingsController> m_ctl;

    // Reads straight from secure storage, bypassing the controller, so the checks see what was
    // actually stored.
    std::optional<QString> stored() { return runTask(secureStorage().read(PrefKeys::geminiApiKey)); }

    void save(const QString &text)
    {
        m_ui->keyAnswers = {{SettingsUi::KeyAction::save, text}};
        runTask(m_ctl->openApiKeyDialog());
        QTRY_COMPARE(m_ctl->apiKeyValue(), QStringLiteral("Set"));
    }

private Q_SLOTS:
    void init()
    {
        // Removes any key left by an earlier test before the controller and providers read it.
        runTask(secureStorage().remove(PrefKeys::geminiApiKey));
        m_c = std::make_unique<ProviderContainer>();
        m_ui = std::make_unique<RecordingSettingsUi>();
        m_ctl = std::make_unique<SettingsController>(settingsCollaborators(*m_c), *m_ui);
        // Allows up to 10000 ms for the key provider to resolve from secure storage.
        QTRY_VERIFY_WITH_TIMEOUT(m_c->read(geminiApiKeyProvider).isResolved(), 10000);
    }
    void cleanup()
    {
        m_ctl.reset();
        m_ui.reset();
        m_c.reset();
    }

    void savedKeyIsTrimmedKeptOnlyInTheKeychainAndUsedAtOnce()
    {
        LogCapture log;
        // Saves the key padded with two spaces on each side; the stored value must be the bare
        // key.
        save(QStringLiteral("  ") + kKey + QStringLiteral("  "));
        QCOMPARE(stored(), std::optional<QString>(kKey));
        // With the own key saved, the AI service must stop using the proxy.
        QVERIFY(!m_c->read(aiServiceProvider).useProxy);
        QCOMPARE(filesHolding(kKey), QStringList());
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(kKey), qPrintable(line));

        m_ui->keyAnswers = {{SettingsUi::KeyAction::remove, {}}};
        runTask(m_ctl->openApiKeyDialog());
        // After removal, the provider's state falls back to the proxy value.
        QTRY_COMPARE(m_c->read(geminiApiKeyProvider).state(), std::optional<QString>(GeminiApiKeyNotifier::proxy));
        QCOMPARE(m_ctl->apiKeyValue(), QStringLiteral("Not set"));
        QCOMPARE(stored(), std::nullopt);
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(kKey), qPrintable(line));
    }

    void signOutWipeRemovesTheKey()
    {
        save(kKey);
        // Runs the same wipe as sign-out over the container's reset targets; afterwards the key is
        // gone from secure storage and the provider falls back to the proxy.
        runTask(m_c->read(localDataResetServiceProvider).wipeFromWidgetRef(localDataResetTargets(*m_c)));
        QCOMPARE(stored(), std::nullopt);
        QTRY_COMPARE(m_c->read(geminiApiKeyProvider).state(), std::optional<QString>(GeminiApiKeyNotifier::proxy));
        QCOMPARE(m_ctl->apiKeyValue(), QStringLiteral("Not set"));
    }
};

QTEST_MAIN(SettingsControllerKeychainTest)
#include "settings_controller_keychain_test.moc"
