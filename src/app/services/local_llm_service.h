#pragma once

#include "core/utils/life_token.h"
#include "services/local_llm_platform.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace norvel {

// The engine that structures notes. Stored by name: "auto", "geminiNano", "cloud".
enum class LocalLLMBackend {
    auto_, // "auto" (a keyword in C++)
    geminiNano,
    cloud,
};

QString localLlmBackendName(LocalLLMBackend backend);
// The backend whose name equals the text exactly; nothing for any other text.
std::optional<LocalLLMBackend> localLlmBackendFromName(const QString &name);

// What the platform offers on the device; all false until a probe has answered.
struct LocalLLMCapabilities
{
    bool geminiNano = false;
    bool qwen = false;
    bool tinyLlama = false;
    std::optional<QString> geminiNanoUnavailableReason;
    std::optional<QString> qwenUnavailableReason;
    std::optional<QString> tinyLlamaUnavailableReason;

    bool operator==(const LocalLLMCapabilities &) const = default;
};

// Asks the platform once which on-device engines it has. No on-device engine is ever used here:
// resolveAuto always answers the cloud.
class LocalLLMService
{
public:
    explicit LocalLLMService(LocalLLMPlatform &platform) : m_platform(platform) { }

    // The first call asks the platform; every later call (also one made while the first still waits)
    // answers the stored capabilities at once.
    [[nodiscard]] QCoro::Task<LocalLLMCapabilities> probe();
    LocalLLMBackend resolveAuto() const { return LocalLLMBackend::cloud; }
    const LocalLLMCapabilities &capabilities() const { return m_capabilities; }

private:
    LocalLLMPlatform &m_platform;
    LocalLLMCapabilities m_capabilities;
    bool m_probeStarted = false;
    LifeToken m_life;
};

} // namespace norvel
