#pragma once

#include "config/capture_collaborators.h"
#include "core/utils/recording_language.h"
#include "core/utils/transcription_mode.h"
#include "core/utils/whisper_download_status.h"
#include "services/recording_state.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

namespace norvel {

class RecordingUi;

// The Record tab's state and flows without widgets: what the recording, the settings, the notes and the
// notices say, and what the tab's controls change. The session itself is the recording session service's.
class CaptureController : public QObject
{
    Q_OBJECT
public:
    // starting: a tap is waiting for the launch's recovery or for the microphone's first sound; the
    // timer has not begun and the mode cannot change.
    enum class View { idle, starting, recording, paused };

    explicit CaptureController(CaptureCollaborators with, QObject *parent = nullptr);
    ~CaptureController() override;

    const RecordingState &recording() const;
    View view() const;
    TranscriptionMode mode() const;
    // Only a stored decline counts; undecided is not declined.
    bool consentDeclined() const;
    // The cloud suggestion: in the on-device mode until dismissed for good.
    bool nudgeWanted() const;
    int autoStopSeconds() const;
    RecordingLanguage recordingLanguage() const;
    WhisperDownloadStatus whisperDownload() const;
    // The live notes; empty while they load.
    QList<MeetingNote> notes() const;
    // The newest notice's title as stored; none while loading, failed or without notices.
    std::optional<QString> latestNoticeTitle() const;
    // The notices could not be loaded: the state in which the notifications screen says so.
    bool noticesFailed() const;
    SettingBinding<ThemeMode> themeSetting() const;
    // What the consent sheet shows and stores, the sign-in sheet's service, and the AI chip's reach.
    std::optional<bool> consentDecision() const;
    std::function<QCoro::Task<void>(bool accepted)> consentStore() const;
    AuthService &auth() const;
    LocalLLMCollaborators localLLM() const;

    void setMode(TranscriptionMode mode);
    void dismissNudge();
    void setRecordingLanguage(const RecordingLanguage &language);
    void openLibrary();
    void openSettings();
    void downloadWhisperModel();

    // The microphone's tap; the session asks its questions through ui, which must outlive the task.
    [[nodiscard]] QCoro::Task<RecordingSessionService::Reply> toggleRecording(RecordingUi &ui);
    void cancelRecording();
    // The outcome comes back through sessionEnded, as it does for the auto-stop.
    [[nodiscard]] QCoro::Task<void> endSession();

Q_SIGNALS:
    // The recording, the mode, the consent, the suggestion's dismissal or the UI language changed.
    void changed();
    void localeChanged();
    void autoStopChanged();
    void recordingLanguageChanged();
    void whisperDownloadChanged();
    void notesChanged();
    void noticesChanged();
    void sessionEnded(const QString &snack);

private:
    CaptureCollaborators m_with;
};

} // namespace norvel
