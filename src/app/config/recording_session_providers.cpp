/*
 * Builds the recording session service from the recorder, the transcription mode and language
 * settings, and an environment of callbacks that reach other providers. Each callback keeps only
 * the container's address and reads its provider when called, not when built.
 */
#include "config/recording_session_providers.h"

#include "config/ai_providers.h"
#include "config/auth_providers.h"
#include "config/cloud_ai_consent_provider.h"
#include "config/monthly_usage_notifier.h"
#include "config/note_providers.h"
#include "config/processing_providers.h"
#include "config/recording_language_notifier.h"
#include "config/recording_notifier.h"
#include "config/transcription_mode_notifier.h"
#include "core/utils/unawaited.h"
#include "data/repositories/meeting_note_repository.h"

namespace norvel {

std::shared_ptr<RecordingSessionService> makeRecordingSessionService(ProviderContainer &container)
{
    // The container must outlive the service, since every callback dereferences this pointer.
    ProviderContainer *c = &container;
    RecordingSessionService::Environment env;
    env.cloudAiConsent = [c] { return c->read(cloudAiConsentProvider).state(); };
    env.isSignedIn = [c] { return c->read(isSignedInProvider).state(); };
    // Hands back whatever set returns, leaving any awaiting to the caller.
    env.setMode = [c](TranscriptionMode mode) { return c->read(transcriptionModeProvider).set(mode); };
    env.createNote = [c](MeetingNote note) { return c->read(meetingNotesProvider).createNote(std::move(note)); };
    env.notesOnDisk = [c] { return c->read(meetingNoteRepositoryProvider).changesOnDisk(); };
    env.holdsAudio = [c](const QString &path) { return c->read(meetingNoteRepositoryProvider).holdsAudio(path); };
    // Read at each count: the usage notifier is built again on every sign-in and sign-out.
    env.countRecording
        = [c](UsageSource source) { unawaited(c->read(monthlyUsageProvider).incrementRecording(source)); };
    // Looks up the current AI service at each call rather than caching its proxy flag.
    env.usesProxy = [c] { return c->read(aiServiceProvider).useProxy; };
    env.enqueue = [c](RecordingJob job) { c->read(backgroundProcessingProvider).enqueue(std::move(job)); };
    // Unlike the callbacks, these three providers are read once, at construction.
    return std::make_shared<RecordingSessionService>(container.read(recordingStateProvider),
                                                     container.read(transcriptionModeProvider),
                                                     container.read(recordingLanguageProvider), std::move(env));
}

} // namespace norvel
