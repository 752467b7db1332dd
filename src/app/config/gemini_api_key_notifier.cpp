/*
 * Chooses how AiService reaches the model and publishes that choice. It uses a user key read from
 * secure storage, or the proxy when none is stored. Every set, clear and reset bumps m_generation.
 * A keychain call that finds the generation changed after its await drops its result, so the later
 * call wins.
 */
#include "config/gemini_api_key_notifier.h"

#include "core/utils/log.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "core/utils/unawaited.h"
#include "services/ai_service.h"

#include <QPointer>

namespace norvel {

GeminiApiKeyNotifier::GeminiApiKeyNotifier(AiService &ai) : Notifier(std::nullopt), m_ai(ai)
{
    unawaited(loadKey());
}

QCoro::Task<void> GeminiApiKeyNotifier::loadKey()
{
    QPointer<NotifierBase> alive(this);
    // loadKey reads the generation without bumping it, so it yields to any set, clear or reset
    // that starts while its read is pending.
    const quint64 generation = m_generation;
    const auto stored = co_await secureStorage().read(PrefKeys::geminiApiKey);
    // A key set or cleared meanwhile is newer than what this read saw.
    if (!alive || generation != m_generation)
        co_return;
    // An empty stored string counts as no key, so the proxy is used and the state becomes proxy.
    if (stored && !stored->isEmpty()) {
        m_ai.useProxy = false;
        setState(*stored);
        m_ai.configure(*stored);
        logLine(QStringLiteral("[GeminiKey] Using user-supplied direct key"));
    } else {
        m_ai.useProxy = true;
        setState(proxy);
        logLine(QStringLiteral("[GeminiKey] Defaulting to Cloud Functions geminiProxy"));
    }
}

QCoro::Task<void> GeminiApiKeyNotifier::setKey(QString key)
{
    // An empty key is treated as a clear, so an empty string is never written to the keychain.
    if (key.isEmpty()) {
        co_await clearKey();
        co_return;
    }
    QPointer<NotifierBase> alive(this);
    const quint64 generation = ++m_generation;
    co_await secureStorage().write(PrefKeys::geminiApiKey, key);
    if (!alive || generation != m_generation)
        co_return;
    m_ai.useProxy = false;
    setState(key);
    m_ai.configure(key);
}

QCoro::Task<void> GeminiApiKeyNotifier::clearKey()
{
    QPointer<NotifierBase> alive(this);
    const quint64 generation = ++m_generation;
    co_await secureStorage().remove(PrefKeys::geminiApiKey);
    if (!alive || generation != m_generation)
        co_return;
    // Publishes none first, and loadKey then settles on proxy unless a newer call intervened.
    setState(std::nullopt);
    co_await loadKey();
}

QCoro::Task<void> GeminiApiKeyNotifier::reset()
{
    // Bumping first makes any pending set, clear or load drop the result it was about to apply.
    ++m_generation;
    // The old account's key leaves the client now, not when the keychain answers: until then no AI
    // call can go out with it.
    m_ai.useProxy = false;
    m_ai.configure(QString());
    setState(std::nullopt);
    // Reads the keychain again to pick the state that follows the reset.
    co_await loadKey();
}

} // namespace norvel
