/*
 * Decides whether the feedback bubble may show and records what the user did, as ISO time strings
 * and a count in secure storage. shouldShowBubble checks in order: the note count, the initial
 * delay since the first eligible time, a cooldown after the last submit, then the normal cooldown
 * after a dismissal. The first eligible time is recorded by the first call that passes the note
 * count. The post-submit cooldown is short after one submit and long after more. submit and
 * recordDismissed write the values those checks read; the cadence is a process-wide static that
 * setCadence replaces.
 */
#include "services/feedback_service.h"

#include "core/utils/date_time.h"
#include "core/utils/log.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "data/repositories/meeting_note_repository.h"
#include "services/app_version_service.h"
#include "services/cloud_auth.h"
#include "services/document_store.h"

namespace norvel {

namespace {

constexpr qint64 kUsPerSecond = 1000000;

// The stored time, or nothing when it is absent or not a date.
std::optional<DateTime> storedTime(const std::optional<QString> &text)
{
    return text ? DateTime::parse(*text) : std::nullopt;
}

// True while fewer than the given seconds have passed. A since in the future gives a negative
// difference and so counts as within. Example: 3599 s elapsed with a limit of 3600 gives true;
// 3600 gives false.
bool within(const DateTime &since, const DateTime &now, qint64 seconds)
{
    return now.toEpochUs() - since.toEpochUs() < seconds * kUsPerSecond;
}

// Text that does not parse as an integer after trimming gives nothing, as does absent text.
std::optional<int> storedCount(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int n = text->trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// An absent value is stored as an explicit null rather than leaving the key out.
QVariant orNull(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant::fromValue(nullptr);
}

QVariantMap responseDocument(const std::optional<QString> &uid, const QString &rating,
                             const FeedbackSubmission &submission, const QString &version)
{
    QVariantMap doc;
    doc.insert(QStringLiteral("user_id"), orNull(uid));
    doc.insert(QStringLiteral("rating"), rating);
    doc.insert(QStringLiteral("tags"), QVariant(submission.tags));
    doc.insert(QStringLiteral("screen"), orNull(submission.screen));
    doc.insert(QStringLiteral("version"), version);
    doc.insert(QStringLiteral("platform"), QStringLiteral("other"));
    doc.insert(QStringLiteral("submitted_at"), DocumentStore::serverTimestamp());
    return doc;
}

} // namespace

FeedbackCadence FeedbackService::s_cadence = FeedbackCadence::production();

FeedbackCadence FeedbackService::cadence()
{
    return s_cadence;
}

void FeedbackService::setCadence(const FeedbackCadence &cadence)
{
    s_cadence = cadence;
}

QCoro::Task<bool> FeedbackService::shouldShowBubble(MeetingNoteRepository &repository)
{
    // Copied once, so a setCadence during the awaits below cannot mix two cadences in one
    // decision.
    const FeedbackCadence c = s_cadence;
    const DateTime now = DateTime::nowLocal();
    // A minNotesToAsk of zero or below never blocks here.
    if (repository.listAll().size() < c.minNotesToAsk)
        co_return false;

    const SafeSecureStorage &store = secureStorage();
    // firstEligible stays now when the key is missing or unparsable. then within(now, now, delay)
    // is true for any positive delay, so the call that first records the time always returns
    // false. With a delay of 0, 0 < 0 is false and the check passes.
    DateTime firstEligible = now;
    const std::optional<QString> firstText = co_await store.read(PrefKeys::feedbackFirstEligibleAt);
    if (!firstText) {
        const std::optional<QString> nowText = now.toIsoString();
        co_await store.write(PrefKeys::feedbackFirstEligibleAt, nowText);
    } else if (const auto parsed = storedTime(firstText))
        firstEligible = *parsed;
    if (within(firstEligible, now, c.initialDelay))
        co_return false;

    const std::optional<QString> submittedText = co_await store.read(PrefKeys::feedbackLastSubmittedAt);
    if (submittedText) {
        const std::optional<QString> countText = co_await store.read(PrefKeys::feedbackSubmitCount);
        // A missing or unreadable count with a known submit time counts as one submit. Example:
        // count 1 uses postSubmitCooldown; count 2 or more uses longSubmitCooldown.
        const int count = storedCount(countText).value_or(1);
        const qint64 cooldown = count < 2 ? c.postSubmitCooldown : c.longSubmitCooldown;
        // A submit time that does not parse imposes no cooldown at all.
        if (const auto submitted = storedTime(submittedText); submitted && within(*submitted, now, cooldown))
            co_return false;
    }

    const std::optional<QString> dismissedText = co_await store.read(PrefKeys::feedbackLastDismissedAt);
    const auto dismissed = storedTime(dismissedText);
    if (dismissed && within(*dismissed, now, c.normalCooldown))
        co_return false;
    co_return true;
}

QCoro::Task<void> FeedbackService::submit(FeedbackSubmission submission, AppVersionService &appVersion,
                                          const CloudAuth &auth, DocumentStore &cloud)
{
    const QString rating = feedbackRatingName(submission.rating);
    try {
        const std::optional<CloudUser> user = auth.currentUser();
        const QString version = co_await appVersion.currentVersion();
        // A signed-out user gives user_id null rather than failing the submit.
        const QVariantMap doc
            = responseDocument(user ? std::optional<QString>(user->uid) : std::nullopt, rating, submission, version);
        const QString collection = QStringLiteral("feedback_responses");
        co_await cloud.create(collection, doc);
        logLine(QStringLiteral("[Feedback] Submitted: ") + rating);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Feedback] submit failed: ") + QString::fromUtf8(e.what()));
    }

    // A submission that never reached the cloud still starts the quiet time and counts.
    const SafeSecureStorage &store = secureStorage();
    const std::optional<QString> nowText = DateTime::nowLocal().toIsoString();
    co_await store.write(PrefKeys::feedbackLastSubmittedAt, nowText);
    const std::optional<QString> countText = co_await store.read(PrefKeys::feedbackSubmitCount);
    // A missing or unreadable count restarts from 0, so the first submit stores "1" and a corrupt
    // count is reset rather than kept.
    const std::optional<QString> nextCount = QString::number(storedCount(countText).value_or(0) + 1);
    co_await store.write(PrefKeys::feedbackSubmitCount, nextCount);
}

QCoro::Task<void> FeedbackService::recordDismissed()
{
    const std::optional<QString> nowText = DateTime::nowLocal().toIsoString();
    co_await secureStorage().write(PrefKeys::feedbackLastDismissedAt, nowText);
}

} // namespace norvel
