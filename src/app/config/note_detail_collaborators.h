#pragma once

#include "config/local_llm_collaborators.h"
#include "services/ai_result.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace norvel {

class AppLocaleNotifier;
class AudioPlayer;
class AuthService;
class BackgroundProcessingNotifier;
class DefaultDetailLevelNotifier;
class DetailLevelLockedNotifier;
class IsSignedInNotifier;
class MeetingNotesNotifier;
class PlaybackSpeedNotifier;
class ProviderContainer;
class RecentTagVocabularyNotifier;
class RecordingLanguageNotifier;
class ShareService;
class TranscriptionModeNotifier;
struct NoteDetailActions;

// The AI work the note detail flows call; tests put fakes in.
struct NoteDetailServices
{
    std::function<bool()> aiConfigured;
    std::function<QCoro::Task<AiResult>(QString audioPath, QString languageName)> processAudio;
    // Transcribes a 16 kHz mono WAV on the device.
    std::function<QCoro::Task<QString>(QString wavPath, QString languageCode)> transcribeOnDevice;
};

// What the note detail screen reaches: the note list, the settings it shows and keeps, the player, the
// sign-in, the background jobs, the export and the sync. Looked up at each use: a local wipe or a
// sign-in may rebuild some of them.
struct NoteDetailCollaborators
{
    std::function<MeetingNotesNotifier &()> notes;
    std::function<AppLocaleNotifier &()> locale;
    std::function<PlaybackSpeedNotifier &()> playbackSpeed;
    std::function<DetailLevelLockedNotifier &()> detailLevelLocked;
    std::function<DefaultDetailLevelNotifier &()> defaultDetailLevel;
    std::function<TranscriptionModeNotifier &()> transcriptionMode;
    std::function<RecordingLanguageNotifier &()> recordingLanguage;
    std::function<RecentTagVocabularyNotifier &()> tagVocabulary;
    std::function<IsSignedInNotifier &()> signedIn;
    // What the cloud-AI sign-in sheet signs in with.
    std::function<AuthService &()> auth;
    std::function<BackgroundProcessingNotifier &()> processing;
    // Where the export sheet's actions go.
    std::function<ShareService &()> share;
    std::function<NoteDetailActions &()> actions;
    // A new player for each audio bar.
    std::function<std::unique_ptr<AudioPlayer>()> makeAudioPlayer;
    // The AI back-end chip's.
    LocalLLMCollaborators localLLM;
    NoteDetailServices services;
};

NoteDetailCollaborators noteDetailCollaborators(ProviderContainer &container);

} // namespace norvel
