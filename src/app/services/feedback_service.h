#pragma once

#include "services/feedback_cadence.h"
#include "services/feedback_submission.h"

#include <QCoro/QCoroTask>

namespace norvel {

class AppVersionService;
class CloudAuth;
class DocumentStore;
class MeetingNoteRepository;

// When the bubble may ask for feedback, and what an answer leaves behind: a document in
// feedback_responses and the local times and count that keep the bubble quiet for a while.
class FeedbackService
{
public:
    // The cadence in force: production until the cloud document has been read.
    static FeedbackCadence cadence();
    static void setCadence(const FeedbackCadence &cadence);

    [[nodiscard]] static QCoro::Task<bool> shouldShowBubble(MeetingNoteRepository &repository);
    // Completes after the cloud write and the local bookkeeping; a cloud failure is logged, not passed on.
    [[nodiscard]] static QCoro::Task<void> submit(FeedbackSubmission submission, AppVersionService &appVersion,
                                                  const CloudAuth &auth, DocumentStore &cloud);
    [[nodiscard]] static QCoro::Task<void> recordDismissed();

private:
    static FeedbackCadence s_cadence;
};

} // namespace norvel
