#pragma once

#include "services/sync_coordinator.h"

#include <QString>

#include <optional>

namespace norvel {

// What the sync controls tell the user about a finished sync.
class SyncOutcomeText
{
public:
    // Why the sync did not succeed, in the UI language (shown after "Sync failed: "): its error, signed
    // out, the upload refused (the cap, no "__source__") or writes refused; none on success.
    static std::optional<QString> failureReason(const SyncCoordinator::Outcome &outcome);
    // "Sync complete (k ↑ m ↓)".
    static QString complete(const SyncCoordinator::Outcome &outcome);
    // Why a sync that went through uploaded nothing (an outdated copy); none when the upload ran.
    static std::optional<QString> nothingUploaded(const SyncCoordinator::Outcome &outcome);
    // Which notes were left out as too large for one cloud note, by title; none when every note fit.
    static std::optional<QString> notUploaded(const SyncCoordinator::Outcome &outcome);
    // The one snack for the outcome: complete() or "Sync failed: " + the reason, then why nothing was
    // uploaded, then the notes left out.
    static QString snack(const SyncCoordinator::Outcome &outcome);
    // What stays on the sync card after the sync: the snack's text when it failed, uploaded nothing or
    // left notes out; none after a plain success. An automatic sync says it only there.
    static std::optional<QString> lasting(const SyncCoordinator::Outcome &outcome);
};

} // namespace norvel
