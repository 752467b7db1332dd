#include "config/sync_outcome_text.h"

#include "core/l10n/app_tr.h"

namespace norvel {

std::optional<QString> SyncOutcomeText::failureReason(const SyncCoordinator::Outcome &outcome)
{
    if (outcome.ok)
        return std::nullopt;
    if (!outcome.error.isEmpty())
        return outcome.error;
    switch (outcome.refusal) {
    case FirestoreSyncService::Refusal::OverCap:
        return AppTr::t(QStringLiteral("syncRefusedOverCap"));
    case FirestoreSyncService::Refusal::SourceMissing:
        return AppTr::t(QStringLiteral("syncRefusedNoSource"));
    case FirestoreSyncService::Refusal::SignedOut:
        return AppTr::t(QStringLiteral("signInToSync"));
    case FirestoreSyncService::Refusal::None:
        break;
    }
    return AppTr::t(QStringLiteral("syncUploadsFailed"),
                    {{QStringLiteral("count"), QString::number(outcome.failedUploads)}});
}

QString SyncOutcomeText::complete(const SyncCoordinator::Outcome &outcome)
{
    return AppTr::t(QStringLiteral("syncComplete"))
        + QStringLiteral(" (%1 \u2191 %2 \u2193)").arg(outcome.uploaded).arg(outcome.fetched);
}

QString SyncOutcomeText::snack(const SyncCoordinator::Outcome &outcome)
{
    if (const std::optional<QString> why = failureReason(outcome))
        return AppTr::t(QStringLiteral("syncFailed")) + QStringLiteral(": ") + *why;
    return complete(outcome);
}

} // namespace norvel
