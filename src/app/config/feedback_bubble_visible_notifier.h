#pragma once

#include "config/note_list_follower.h"
#include "core/utils/async_value.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace norvel {

class FeedbackCadenceNotifier;

// Whether the bubble asks for feedback now: FeedbackService::shouldShowBubble, run again whenever the
// note list is republished or the cadence changes, and on refresh(). Keeps the last answer while a new
// one is computed; only the newest run publishes.
class FeedbackBubbleVisibleNotifier : public NoteListFollower<AsyncValue<bool>>
{
public:
    FeedbackBubbleVisibleNotifier(ProviderContainer &container, FeedbackCadenceNotifier &cadence);

    // What the feedback sheet does after an answer, so the bubble reads the rule again.
    void refresh() { recompute(); }
    // True when the answer is there and says yes.
    bool asking() const { return state().hasValue() && state().value(); }

protected:
    void recompute() override;

private:
    [[nodiscard]] QCoro::Task<void> evaluate(quint64 run);

    QPointer<FeedbackCadenceNotifier> m_cadence;
    quint64 m_runs = 0;
};

} // namespace norvel
