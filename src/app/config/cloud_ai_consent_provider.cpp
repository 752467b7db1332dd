/*
 * Keeps the cloud-AI consent decision in secure storage and publishes it as an optional bool.
 * Construction starts a load that nobody awaits. Set and reset bump a generation counter before
 * they publish, so a load whose read finishes after them drops its older value. Storage failures
 * are only logged, and the published state stays as it was set.
 */
#include "config/cloud_ai_consent_provider.h"

#include "core/utils/log.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "core/utils/unawaited.h"

#include <QPointer>

namespace norvel {

CloudAiConsentNotifier::CloudAiConsentNotifier() : Notifier<std::optional<bool>>(std::nullopt)
{
    unawaited(load(QPointer<CloudAiConsentNotifier>(this)));
}

QCoro::Task<void> CloudAiConsentNotifier::load(QPointer<CloudAiConsentNotifier> self)
{
    const quint64 generation = self->m_generation;
    try {
        const std::optional<QString> v = co_await secureStorage().read(PrefKeys::cloudAiConsent);
        // A decision made while the keychain was answering is newer than what it read.
        if (!self || generation != self->m_generation)
            co_return;
        // Only the exact texts "true" and "false" decide; a missing or any other value publishes
        // undecided.
        if (v == QLatin1String("true"))
            self->setState(true);
        else if (v == QLatin1String("false"))
            self->setState(false);
        else
            self->setState(std::nullopt);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[CloudAiConsent] load failed: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> CloudAiConsentNotifier::set(bool accepted)
{
    ++m_generation;
    // Published before the write, so the state holds even when storage fails.
    setState(accepted);
    try {
        co_await secureStorage().write(PrefKeys::cloudAiConsent,
                                       accepted ? QStringLiteral("true") : QStringLiteral("false"));
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[CloudAiConsent] write failed: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> CloudAiConsentNotifier::reset()
{
    ++m_generation;
    setState(std::nullopt);
    try {
        co_await secureStorage().remove(PrefKeys::cloudAiConsent);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[CloudAiConsent] delete failed: ") + QString::fromUtf8(e.what()));
    }
}

std::function<QCoro::Task<void>(bool accepted)> cloudAiConsentStore(ProviderContainer &container)
{
    // Reads the provider at each answer, so the call reaches whichever notifier the container
    // holds at that moment.
    return [c = &container](bool accepted) { return c->read(cloudAiConsentProvider).set(accepted); };
}

} // namespace norvel
