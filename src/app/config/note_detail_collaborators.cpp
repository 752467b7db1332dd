#include "config/note_detail_collaborators.h"

#include "config/ai_providers.h"
#include "config/app_locale_provider.h"
#include "config/audio_player_factory.h"
#include "config/auth_providers.h"
#include "config/default_detail_level_notifier.h"
#include "config/detail_level_locked_notifier.h"
#include "config/note_detail_actions.h"
#include "config/note_providers.h"
#include "config/playback_speed_notifier.h"
#include "config/processing_providers.h"
#include "config/recent_tag_vocabulary_notifier.h"
#include "config/recording_language_notifier.h"
#include "config/share_providers.h"
#include "config/transcription_mode_notifier.h"
#include "config/whisper_providers.h"

namespace norvel {

NoteDetailCollaborators noteDetailCollaborators(ProviderContainer &container)
{
    ProviderContainer *c = &container;
    NoteDetailCollaborators w;
    w.notes = [c]() -> MeetingNotesNotifier & { return c->read(meetingNotesProvider); };
    w.locale = [c]() -> AppLocaleNotifier & { return c->read(appLocaleProvider); };
    w.playbackSpeed = [c]() -> PlaybackSpeedNotifier & { return c->read(playbackSpeedProvider); };
    w.detailLevelLocked = [c]() -> DetailLevelLockedNotifier & { return c->read(detailLevelLockedProvider); };
    w.defaultDetailLevel = [c]() -> DefaultDetailLevelNotifier & { return c->read(defaultDetailLevelProvider); };
    w.transcriptionMode = [c]() -> TranscriptionModeNotifier & { return c->read(transcriptionModeProvider); };
    w.recordingLanguage = [c]() -> RecordingLanguageNotifier & { return c->read(recordingLanguageProvider); };
    w.tagVocabulary = [c]() -> RecentTagVocabularyNotifier & { return c->read(recentTagVocabularyProvider); };
    w.signedIn = [c]() -> IsSignedInNotifier & { return c->read(isSignedInProvider); };
    w.auth = [c]() -> AuthService & { return c->read(authServiceProvider); };
    w.localLLM = localLLMCollaborators(container);
    w.processing = [c]() -> BackgroundProcessingNotifier & { return c->read(backgroundProcessingProvider); };
    w.share = [c]() -> ShareService & { return c->read(shareServiceProvider); };
    w.actions = [c]() -> NoteDetailActions & { return c->read(noteDetailActionsProvider); };
    w.makeAudioPlayer = [c] { return c->read(audioPlayerFactoryProvider).make(); };
    w.services.aiConfigured = [c] { return c->read(aiServiceProvider).isConfigured(); };
    w.services.processAudio = [c](QString path, QString language) {
        return c->read(aiServiceProvider).processAudio(std::move(path), std::move(language));
    };
    w.services.transcribeOnDevice = [c](QString wavPath, QString code) {
        return c->read(whisperServiceProvider).transcribe(std::move(wavPath), std::move(code));
    };
    return w;
}

} // namespace norvel
