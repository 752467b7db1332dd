/*
 * Turns a sync coordinator outcome into the localized texts the sync controls show. snack and
 * lasting compose the smaller pieces in this order: the failure reason or the completion line,
 * then the outdated-copy note, then the titles of notes left out, each on its own line.
 */
#include "config/sync_outcome_text.h"

#include "core/l10n/app_tr.h"

namespace norvel {

std::optional<QString> SyncOutcomeText::failureReason(const SyncCoordinator::Outcome &outcome)
{
    if (outcome.ok)
        return std::nullopt;
    // An error text takes precedence over any refusal kind.
    if (!outcome.error.isEmpty())
        return outcome.error;
    switch (outcome.refusal) {
    case FirestoreSyncService::Refusal::SignedOut:
        return AppTr::t(QStringLiteral("signInToSync"));
    case FirestoreSyncService::Refusal::OverCap:
        return AppTr::t(QStringLiteral("syncNothingUploadedOverCap"));
    case FirestoreSyncService::Refusal::SourceMissing:
        return AppTr::t(QStringLiteral("syncNothingUploadedNoSource"));
    // No refusal and no error means some writes failed; the count goes into the message.
    case FirestoreSyncService::Refusal::None:
        break;
    }
    return AppTr::t(QStringLiteral("syncUploadsFailed"),
                    {{QStringLiteral("count"), QString::number(outcome.failedUploads)}});
}

std::optional<QString> SyncOutcomeText::nothingUploaded(const SyncCoordinator::Outcome &outcome)
{
    if (outcome.ok && outcome.fetchOnly)
        return AppTr::t(QStringLiteral("syncNothingUploadedOutdated"));
    return std::nullopt;
}

QString SyncOutcomeText::complete(const SyncCoordinator::Outcome &outcome)
{
    // Example: 3 uploaded and 5 fetched append " (3 ↑ 5 ↓)" to the localized completion text.
    return AppTr::t(QStringLiteral("syncComplete"))
        + QStringLiteral(" (%1 \u2191 %2 \u2193)").arg(outcome.uploaded).arg(outcome.fetched);
}

std::optional<QString> SyncOutcomeText::notUploaded(const SyncCoordinator::Outcome &outcome)
{
    if (outcome.notUploaded.isEmpty())
        return std::nullopt;
    QStringList titles;
    for (const auto &n : outcome.notUploaded) {
        // A missing or blank title, after trimming, is shown under the untitled name.
        const QString title = n.title.value_or(QString()).trimmed();
        titles.append(title.isEmpty() ? AppTr::t(QStringLiteral("untitledMeeting")) : title);
    }
    return AppTr::t(QStringLiteral("syncNotesTooLarge"),
                    {{QStringLiteral("titles"), titles.join(QStringLiteral(", "))}});
}

std::optional<QString> SyncOutcomeText::lasting(const SyncCoordinator::Outcome &outcome)
{
    // Only an ok outcome with nothing else to say leaves the card empty. For example, an ok
    // fetch-only sync still returns the snack text.
    if (outcome.ok && !nothingUploaded(outcome) && !notUploaded(outcome))
        return std::nullopt;
    return snack(outcome);
}

QString SyncOutcomeText::snack(const SyncCoordinator::Outcome &outcome)
{
    QString text = failureReason(outcome)
        ? AppTr::t(QStringLiteral("syncFailed")) + QStringLiteral(": ") + *failureReason(outcome)
        : complete(outcome);
    if (const std::optional<QString> why = nothingUploaded(outcome))
        text += QLatin1Char('\n') + *why;
    if (const std::optional<QString> left = notUploaded(outcome))
        text += QLatin1Char('\n') + *left;
    return text;
}

} // namespace norvel
