#pragma once

#include "services/sync_coordinator.h"

#include <QString>

#include <optional>

namespace norvel {

// What the sync controls tell the user about a finished sync.
class SyncOutcomeText
{
public:
    // Why the sync did not succeed, in the UI language (shown after "Sync failed: "); none on success.
    static std::optional<QString> failureReason(const SyncCoordinator::Outcome &outcome);
    // "Sync complete (k ↑ m ↓)".
    static QString complete(const SyncCoordinator::Outcome &outcome);
    // The one snack for the outcome: complete() or "Sync failed: " + the reason.
    static QString snack(const SyncCoordinator::Outcome &outcome);
};

} // namespace norvel
