/*
 * Checks the cloud-AI consent provider's three-way decision (accepted, declined, undecided)
 * against a keychain that answers late. A decision made while the first load is still reading must
 * win over what the keychain held. Without such a decision, the stored value is what the provider
 * ends up with.
 */
#include "config/cloud_ai_consent_provider.h"
#include "core/utils/preference_keys.h"
#include "coro_test.h"
#include "memory_secure_store.h"

#include <QtTest>

using namespace norvel;
using namespace norvel::test;

using Decision = std::optional<bool>;
// Registered so the optional can serve as a QTest data column.
Q_DECLARE_METATYPE(Decision)

namespace {
QString text(const Decision &d)
{
    // Turns the optional into a word, so a failed comparison prints something readable.
    return d ? (*d ? QStringLiteral("accepted") : QStringLiteral("declined")) : QStringLiteral("undecided");
}
} // namespace

class CloudAiConsentProviderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The stored decision is read without anyone waiting; a decision made before that read answers is
    // newer and must not be replaced by what the keychain held.
    void decisionMadeDuringTheLoadWins_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("action");
        QTest::addColumn<Decision>("expected");
        QTest::newRow("declined, then accepted") << "false"
                                                 << "accept" << Decision(true);
        QTest::newRow("accepted, then declined") << "true"
                                                 << "decline" << Decision(false);
        QTest::newRow("accepted, then reset") << "true"
                                              << "reset" << Decision();
        // Nothing stored means the key is absent, not that it holds an empty value.
        QTest::newRow("nothing stored, then accepted") << ""
                                                       << "accept" << Decision(true);
    }
    void decisionMadeDuringTheLoadWins()
    {
        QFETCH(QString, stored);
        QFETCH(QString, action);
        QFETCH(Decision, expected);
        MemorySecureStoreGuard keychain;
        if (!stored.isEmpty())
            keychain.store->entries.insert(PrefKeys::cloudAiConsent, stored);
        // Every keychain request waits 60 ms, so the action below happens while the load's read is
        // still out.
        keychain.store->delayMs = 60;

        ProviderContainer c;
        auto &consent = c.read(cloudAiConsentProvider);
        if (action == "accept")
            runTask(consent.set(true));
        else if (action == "decline")
            runTask(consent.set(false));
        else
            runTask(consent.reset());
        QTest::qWait(200); // the load's read has answered by now
        QCOMPARE(text(consent.state()), text(expected));
    }

    void storedDecisionIsLoaded()
    {
        MemorySecureStoreGuard keychain;
        keychain.store->entries.insert(PrefKeys::cloudAiConsent, "true");
        ProviderContainer c;
        auto &consent = c.read(cloudAiConsentProvider);
        // QTRY because the load answers asynchronously even without a delay; no decision is made
        // here, so the stored "true" must come through.
        QTRY_COMPARE(text(consent.state()), QStringLiteral("accepted"));
    }
};

QTEST_GUILESS_MAIN(CloudAiConsentProviderTest)
#include "cloud_ai_consent_provider_test.moc"
