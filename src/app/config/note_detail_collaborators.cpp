/*
 * Wires the note detail screen to the provider container. Most members are lookups that fetch the
 * current provider instance on each call, localLLM reuses the shared local LLM wiring, and the
 * player factory and AI services are lambdas that read their provider when called. All of them
 * keep a raw pointer to the container, which must outlive the returned struct.
 */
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
    w.notes = lookUp(*c, meetingNotesProvider);
    w.locale = lookUp(*c, appLocaleProvider);
    w.playbackSpeed = lookUp(*c, playbackSpeedProvider);
    w.detailLevelLocked = lookUp(*c, detailLevelLockedProvider);
    w.defaultDetailLevel = lookUp(*c, defaultDetailLevelProvider);
    w.transcriptionMode = lookUp(*c, transcriptionModeProvider);
    w.recordingLanguage = lookUp(*c, recordingLanguageProvider);
    w.tagVocabulary = lookUp(*c, recentTagVocabularyProvider);
    w.signedIn = lookUp(*c, isSignedInProvider);
    w.auth = lookUp(*c, authServiceProvider);
    w.localLLM = localLLMCollaborators(container);
    w.processing = lookUp(*c, backgroundProcessingProvider);
    w.share = lookUp(*c, shareServiceProvider);
    w.actions = lookUp(*c, noteDetailActionsProvider);
    // Each call asks the factory for a new player; nothing is cached here.
    w.makeAudioPlayer = [c] { return c->read(audioPlayerFactoryProvider).make(); };
    w.services.aiConfigured = [c] { return c->read(aiServiceProvider).isConfigured(); };
    // The arguments are moved into the AI service and its task is returned as is, so the caller
    // awaits the processing itself.
    w.services.processAudio = [c](QString path, QString language) {
        return c->read(aiServiceProvider).processAudio(std::move(path), std::move(language));
    };
    w.services.transcribeOnDevice = [c](QString wavPath, QString code) {
        return c->read(whisperServiceProvider).transcribe(std::move(wavPath), std::move(code));
    };
    return w;
}

} // namespace norvel
