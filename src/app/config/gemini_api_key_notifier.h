#pragma once

#include "config/ai_providers.h"
#include "core/utils/notifier.h"
#include "core/utils/provider_container.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace norvel {

class AiService;

// Where AI calls go: none while resolving, "proxy" for the cloud function, else the user's own key.
class GeminiApiKeyNotifier final : public Notifier<std::optional<QString>>
{
public:
    static inline const QString proxy = QStringLiteral("proxy");

    // Starts resolving the key source without waiting.
    explicit GeminiApiKeyNotifier(AiService &ai);

    // Stores the key and switches AI calls to direct mode with it at once. An empty key is the
    // same as clearKey: direct mode without a key could never succeed.
    [[nodiscard]] QCoro::Task<void> setKey(QString key);
    // Removes the stored key and resolves again, which ends in proxy mode.
    [[nodiscard]] QCoro::Task<void> clearKey();
    // Forgets the key held in memory and resolves again from the store; the local data wipe calls
    // it so an old account's key is not used after a sign-out or account change.
    [[nodiscard]] QCoro::Task<void> reset();
    // Reads the stored key and applies it (or the proxy); never fails.
    [[nodiscard]] QCoro::Task<void> loadKey();

    bool isResolved() const { return state().has_value(); }

private:
    AiService &m_ai;
    quint64 m_generation = 0;
};

inline const Provider<GeminiApiKeyNotifier> geminiApiKeyProvider{
    "geminiApiKeyProvider",
    [](ProviderContainer &c) { return std::make_shared<GeminiApiKeyNotifier>(c.read(aiServiceProvider)); }};

} // namespace norvel
