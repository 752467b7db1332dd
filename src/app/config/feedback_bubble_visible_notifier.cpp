/*
 * Decides whether the feedback bubble shows by running FeedbackService::shouldShowBubble
 * asynchronously. The check runs again when the followed note list or the cadence signals a
 * change. Each run is tagged with a sequence number, so only the newest run publishes its answer
 * or error.
 */
#include "config/feedback_bubble_visible_notifier.h"

#include "config/feedback_cadence_notifier.h"
#include "core/utils/unawaited.h"
#include "services/feedback_service.h"

namespace norvel {

FeedbackBubbleVisibleNotifier::FeedbackBubbleVisibleNotifier(ProviderContainer &container,
                                                             FeedbackCadenceNotifier &cadence)
    : NoteListFollower(container), m_cadence(&cadence)
{
    // A cadence change can turn the bubble on or off without any note changing.
    connect(&cadence, &NotifierBase::changed, this, [this] { recompute(); });
    follow();
}

void FeedbackBubbleVisibleNotifier::recompute()
{
    // The rule counts the stored notes; until they are read there is nothing to count.
    if (loading())
        return;
    // The incremented counter tags this run, and a run that finishes later with an older tag drops
    // its result.
    unawaited(evaluate(++m_runs));
}

QCoro::Task<void> FeedbackBubbleVisibleNotifier::evaluate(quint64 run)
{
    QPointer<FeedbackBubbleVisibleNotifier> self(this);
    MeetingNoteRepository &repository = m_container.read(meetingNoteRepositoryProvider);
    AsyncValue<bool> next;
    try {
        const bool show = co_await FeedbackService::shouldShowBubble(repository);
        next = AsyncValue<bool>::data(show);
    } catch (const std::exception &e) {
        next = AsyncValue<bool>::error(QString::fromUtf8(e.what()));
    }
    // With runs 1 and 2 in flight, run 1 finishing last is ignored; self also skips publishing
    // when the notifier died during the await.
    if (self && run == m_runs)
        setState(next);
}

} // namespace norvel
