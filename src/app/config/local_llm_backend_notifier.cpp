/*
 * Keeps the chosen local LLM backend and the platform's probed capabilities as notifiers. The
 * backend notifier starts at auto, loads the stored name in the background and writes each new
 * choice. A generation counter raised by set lets a choice made during that load win over it. The
 * capabilities notifier probes the service once when built and publishes the answer only if it
 * still exists.
 */
#include "config/local_llm_backend_notifier.h"

#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "core/utils/unawaited.h"

#include <QPointer>

namespace norvel {

namespace {

// The service is the container's and outlives the notifier.
[[nodiscard]] QCoro::Task<void> probeOnce(QPointer<LocalLLMCapabilitiesNotifier> self, LocalLLMService *service)
{
    try {
        const LocalLLMCapabilities caps = co_await service->probe();
        if (self)
            self->setState(caps);
    } catch (const std::exception &) {
        // A failed probe leaves the readers without capabilities.
    }
}

} // namespace

LocalLLMBackendNotifier::LocalLLMBackendNotifier() : Notifier<LocalLLMBackend>(LocalLLMBackend::auto_)
{
    unawaited(load(QPointer<LocalLLMBackendNotifier>(this)));
}

QCoro::Task<void> LocalLLMBackendNotifier::load(QPointer<LocalLLMBackendNotifier> self)
{
    // Example: load records generation 0, set() raises it to 1 before the read returns, so the
    // stored name is dropped.
    const quint64 generation = self->m_generation;
    const std::optional<QString> stored = co_await secureStorage().read(PrefKeys::localLlmBackend);
    // A choice made meanwhile is newer than the stored one.
    if (!self || generation != self->m_generation || !stored)
        co_return;
    // A stored name that maps to no backend leaves the current value in place.
    if (const auto backend = localLlmBackendFromName(*stored))
        self->setState(*backend);
}

QCoro::Task<void> LocalLLMBackendNotifier::set(LocalLLMBackend backend)
{
    ++m_generation;
    setState(backend);
    const QString name = localLlmBackendName(backend);
    co_await secureStorage().write(PrefKeys::localLlmBackend, name);
}

LocalLLMCapabilitiesNotifier::LocalLLMCapabilitiesNotifier(LocalLLMService &service)
    : Notifier<std::optional<LocalLLMCapabilities>>(std::nullopt)
{
    unawaited(probeOnce(QPointer<LocalLLMCapabilitiesNotifier>(this), &service));
}

} // namespace norvel
