#pragma once

#include "config/app_service_providers.h"
#include "core/utils/notifier.h"
#include "core/utils/provider_container.h"
#include "services/local_llm_service.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace norvel {

// The chosen engine for structuring notes: auto at once, then the stored choice.
class LocalLLMBackendNotifier : public Notifier<LocalLLMBackend>
{
public:
    LocalLLMBackendNotifier();

    // Publishes, then waits for the write.
    [[nodiscard]] QCoro::Task<void> set(LocalLLMBackend backend);

private:
    [[nodiscard]] static QCoro::Task<void> load(QPointer<LocalLLMBackendNotifier> self);
    quint64 m_generation = 0;
};

inline const Provider<LocalLLMBackendNotifier> localLLMBackendProvider{
    "localLLMBackendProvider", [](ProviderContainer &) { return std::make_shared<LocalLLMBackendNotifier>(); }};

// The platform's answer to the one probe: nothing while it waits and after a failure.
class LocalLLMCapabilitiesNotifier : public Notifier<std::optional<LocalLLMCapabilities>>
{
public:
    explicit LocalLLMCapabilitiesNotifier(LocalLLMService &service);
};

inline const Provider<LocalLLMCapabilitiesNotifier> localLLMCapabilitiesProvider{
    "localLLMCapabilitiesProvider", [](ProviderContainer &c) {
        return std::make_shared<LocalLLMCapabilitiesNotifier>(c.read(localLLMServiceProvider));
    }};

} // namespace norvel
