#pragma once

#include "services/feedback_submission.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace norvel {

class AdminNoticeBannerListNotifier;
class AppLocaleNotifier;
class AppVersionService;
class ConnectivityNotifier;
class FeedbackBubbleVisibleNotifier;
class ForceUpdateNotifier;
class MeetingNoteRepository;
class ProviderContainer;
class RecordingSessionService;
class RequestedTabNotifier;
class TutorialService;
class UrlLauncher;

// What the home shell reads and calls beside its tabs. Looked up at each use: a local wipe or a sign-in
// may rebuild some of them.
struct ShellCollaborators
{
    // The notice banner.
    std::function<AdminNoticeBannerListNotifier &()> noticeBannerList;
    std::function<AppLocaleNotifier &()> locale;
    // Remembers a notice as dismissed on this device; never fails.
    std::function<QCoro::Task<void>(QString id)> dismissNotice;
    std::function<UrlLauncher &()> urlLauncher;
    // The feedback bubble.
    std::function<FeedbackBubbleVisibleNotifier &()> feedbackBubble;
    std::function<QCoro::Task<void>(FeedbackSubmission submission)> sendFeedback;
    // The shell's own state.
    std::function<RequestedTabNotifier &()> requestedTab;
    std::function<ForceUpdateNotifier &()> forceUpdateRequired;
    std::function<ConnectivityNotifier &()> connectivity;
    std::function<MeetingNoteRepository &()> notes;
    // The work after the first frame: the stored AI key and UI language, the automatic sync (never
    // raises), the tours, the interrupted recording, the leftover share files.
    std::function<void()> loadStoredSettings;
    std::function<QCoro::Task<void>()> syncIfNeeded;
    std::function<TutorialService &()> tutorial;
    std::function<RecordingSessionService &()> recordingSession;
    std::function<void()> removeStaleShareTwins;
    std::function<AppVersionService &()> appVersion;
};

ShellCollaborators shellCollaborators(ProviderContainer &container);

} // namespace norvel
