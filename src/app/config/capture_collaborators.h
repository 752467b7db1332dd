#pragma once

#include "config/admin_notice_providers.h"
#include "config/auto_stop_notifier.h"
#include "config/cloud_ai_consent_provider.h"
#include "config/cloud_ai_nudge_dismissed_notifier.h"
#include "config/local_llm_collaborators.h"
#include "config/recording_language_notifier.h"
#include "config/requested_tab_notifier.h"
#include "config/transcription_mode_notifier.h"
#include "config/whisper_download_notifier.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/theme/theme_mode.h"
#include "core/utils/notifier.h"
#include "core/utils/setting_binding.h"
#include "data/models/meeting_note.h"
#include "services/recording_session_service.h"
#include "services/session_recorder.h"

#include <functional>
#include <memory>

namespace norvel {

class AuthService;
class ProviderContainer;

// What the Record tab reaches: the recording and its session, the settings it shows and changes, the
// notes and notices its carousel sums up, the tab it asks the shell for, and what its sheets and AI chip
// take.
struct CaptureCollaborators
{
    SessionRecorder &recording;
    RecordingSessionService &session;
    TranscriptionModeNotifier &mode;
    CloudAiConsentNotifier &consent;
    CloudAiNudgeDismissedNotifier &nudgeDismissed;
    AppLocaleNotifier &locale;
    AutoStopNotifier &autoStop;
    RecordingLanguageNotifier &recordingLanguage;
    RequestedTabNotifier &requestedTab;
    WhisperDownloadNotifier &whisperDownload;
    AdminNoticeHistory &notices;
    // The live notes, empty while they load; follows the list across the local wipe's rebuild.
    std::shared_ptr<Notifier<QList<MeetingNote>>> notes;
    // Built when the theme picker opens.
    std::function<SettingBinding<ThemeMode>()> theme;
    // The consent sheet's answer.
    std::function<QCoro::Task<void>(bool accepted)> storeConsent;
    // The sign-in sheet's.
    std::function<AuthService &()> auth;
    // The AI back-end chip's.
    LocalLLMCollaborators localLLM;
};

CaptureCollaborators captureCollaborators(ProviderContainer &container);

} // namespace norvel
