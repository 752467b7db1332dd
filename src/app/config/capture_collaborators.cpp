/*
 * Assembles the Record tab's collaborators from the container. Most are references read once, at
 * build time. The theme binding and the auth service are read later, through the container
 * pointer. The notes come from a follower that republishes the live note list.
 */
#include "config/capture_collaborators.h"

#include "config/app_locale_provider.h"
#include "config/auth_providers.h"
#include "config/note_list_follower.h"
#include "config/recording_notifier.h"
#include "config/recording_session_providers.h"
#include "config/setting_bindings.h"
#include "config/whisper_providers.h"

namespace norvel {

namespace {

class LiveNotes : public NoteListFollower<QList<MeetingNote>>
{
public:
    // follow() runs here, once LiveNotes is fully built, so any virtual recompute it triggers
    // reaches this override.
    explicit LiveNotes(ProviderContainer &c) : NoteListFollower<QList<MeetingNote>>(c) { follow(); }

protected:
    void recompute() override
    {
        const QList<MeetingNote> *list = notes();
        // With no list available, the state becomes an empty list rather than keeping the previous
        // one.
        setState(list ? *list : QList<MeetingNote>());
    }
};

} // namespace

CaptureCollaborators captureCollaborators(ProviderContainer &container)
{
    ProviderContainer &c = container;
    // The lambdas capture the container by pointer, so they read their providers at call time and
    // pick up a rebuilt service.
    ProviderContainer *cp = &container;
    return CaptureCollaborators{
        .recording = c.read(recordingStateProvider),
        .session = c.read(recordingSessionProvider),
        .mode = c.read(transcriptionModeProvider),
        .consent = c.read(cloudAiConsentProvider),
        .nudgeDismissed = c.read(cloudAiNudgeDismissedProvider),
        .locale = c.read(appLocaleProvider),
        .autoStop = c.read(autoStopProvider),
        .recordingLanguage = c.read(recordingLanguageProvider),
        .requestedTab = c.read(requestedTabProvider),
        .whisperDownload = c.read(whisperDownloadProvider),
        .notices = c.read(adminNoticeHistoryProvider),
        .notes = std::make_shared<LiveNotes>(c),
        .theme = [cp] { return themeModeBinding(*cp); },
        .storeConsent = cloudAiConsentStore(c),
        .auth = [cp]() -> AuthService & { return cp->read(authServiceProvider); },
        .localLLM = localLLMCollaborators(c),
    };
}

} // namespace norvel
