#pragma once

#include "core/utils/notifier.h"
#include "core/utils/provider_container.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace norvel {

// The cloud-AI consent decision: true accepted, false declined, nullopt undecided.
// Starts undecided and loads the stored decision without being awaited.
class CloudAiConsentNotifier : public Notifier<std::optional<bool>>
{
public:
    CloudAiConsentNotifier();

    // Publishes first, then stores.
    [[nodiscard]] QCoro::Task<void> set(bool accepted);
    [[nodiscard]] QCoro::Task<void> reset();

private:
    [[nodiscard]] static QCoro::Task<void> load(QPointer<CloudAiConsentNotifier> self);

    quint64 m_generation = 0; // bumped by every set and reset: a load that started before is older
};

inline const Provider<CloudAiConsentNotifier> cloudAiConsentProvider{
    "cloudAiConsentProvider", [](ProviderContainer &) { return std::make_shared<CloudAiConsentNotifier>(); }};

// Stores an answer to the cloud AI question. The setting is looked up at the answer: a local wipe may
// rebuild it while a sheet is open.
std::function<QCoro::Task<void>(bool accepted)> cloudAiConsentStore(ProviderContainer &container);

} // namespace norvel
