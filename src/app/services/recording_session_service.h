#pragma once

#include "core/utils/recording_language.h"
#include "core/utils/stored_setting_notifier.h"
#include "core/utils/transcription_mode.h"
#include "data/models/meeting_note.h"
#include "services/monthly_usage.h"
#include "services/recording_job.h"
#include "services/recording_state.h"
#include "services/recording_ui.h"
#include "services/session_recorder.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace norvel {

// One recording session from the microphone tap to the queued job: the cloud-AI checks before a start,
// pause and resume, cancel, the end of a session (pending note, crash breadcrumbs, usage, the job) and
// the recovery of a session cut off by a crash. Screens only ask and show what it answers.
class RecordingSessionService : public QObject
{
    Q_OBJECT
public:
    // What the service reaches outside the recorder and the two settings.
    struct Environment
    {
        std::function<std::optional<bool>()> cloudAiConsent;
        std::function<bool()> isSignedIn;
        std::function<QCoro::Task<void>(TranscriptionMode)> setMode;
        // Stores a new note and answers it with its id; may throw.
        std::function<QCoro::Task<std::optional<MeetingNote>>(MeetingNote)> createNote;
        // Waits for the notes' pending save: true when every note stored so far is on disk.
        std::function<QCoro::Task<bool>()> notesOnDisk;
        // Whether a note, live or trashed, plays this audio file.
        std::function<bool(const QString &)> holdsAudio;
        // Counts one recording; not waited for.
        std::function<void(UsageSource)> countRecording;
        // Whether cloud AI calls go through our proxy (counted as our usage, not the user's key).
        std::function<bool()> usesProxy;
        // Hands the job to the background queue; returns at once.
        std::function<void(RecordingJob)> enqueue;
    };

    // What a tap came to; `snack`, when not empty, is shown to the user.
    struct Reply
    {
        bool acted = false;
        QString snack = {};
    };

    // How long crash recovery waits at most for the stored recording settings.
    static constexpr int settingsWaitMs = 5000;
    // How long quitting waits at a time for a start, an end or a cancel under way.
    static constexpr int quitWaitMs = 1000;

    RecordingSessionService(SessionRecorder &recorder, StoredSettingNotifier<TranscriptionMode> &mode,
                            StoredSettingNotifier<RecordingLanguage> &language, Environment env,
                            QObject *parent = nullptr);
    ~RecordingSessionService() override;

    // The microphone: starts a session (after the cloud-AI checks, asking `ui` what is not stored), or
    // pauses or resumes the running one. Ignored while a start, an end or a cancel is under way. The
    // caller keeps `ui` alive until the task ends.
    [[nodiscard]] QCoro::Task<Reply> toggleRecording(RecordingUi &ui);
    // Discards the running session and its audio. Ignored while an end or another cancel is under way.
    [[nodiscard]] QCoro::Task<bool> cancelRecording();
    // End Session, the auto-stop and a recording that can no longer be written: stops, stores the pending note and queues its job. Ignored while a
    // cancel or another end is under way. `sessionEnded` tells the outcome.
    [[nodiscard]] QCoro::Task<bool> endSession();
    // The program is quitting during a session: the audio file is finished and parked for the next
    // start, which makes the note and queues its job as for a session cut off by a crash. The live speech mode has no file and ends as End Session does. Waits for an end or a
    // cancel under way.
    [[nodiscard]] QCoro::Task<void> endForQuit();
    // Each session cut off by a crash, kept at quitting or parked because its note was not stored becomes a
    // pending note, dated when it was recorded, whose job is queued; true when one was. A record goes only
    // once its note is on disk, or when a note already plays its file or the M4A made from it; one whose note
    // does not reach the disk is parked. A length is read from a WAV file itself: the breadcrumb holds only
    // the last tenth second. A call while one runs waits for it and answers its outcome; while a session of
    // this run is under way the breadcrumbs are that session's own, and nothing is done. The first start of a
    // session waits for it (and runs it when nobody has yet, or when the keychain did not answer the last
    // time), so it never takes or turns into a note a recording of this run.
    [[nodiscard]] QCoro::Task<bool> recoverInterruptedRecording();

    bool isRecording() const;
    // From the tap until the session runs or the start gave up: the cloud checks, the recovery and the
    // microphone's opening.
    bool isStarting() const { return m_starting; }
    // A start waits for the recovery at launch.
    bool isAwaitingRecovery() const { return m_starting && m_recovering; }
    bool isEnding() const { return m_ending; }
    bool isCancelling() const { return m_cancelling; }

Q_SIGNALS:
    // A session ended (saved or not); `snack`, when not empty, tells the user what failed.
    void sessionEnded(const QString &snack);
    // isStarting changed.
    void startingChanged();
    // The running recovery has stored the records' notes (true) or found none (false).
    void recoverySettled(bool recovered);

private:
    void onRecorderChanged();
    [[nodiscard]] QCoro::Task<bool> recover();
    [[nodiscard]] QCoro::Task<bool> waitForSettings();
    // The records' notes are stored: each record goes once its note is on disk, and is parked otherwise.
    [[nodiscard]] QCoro::Task<bool> settleRecords(QList<InterruptedRecording> records);

    SessionRecorder &m_recorder;
    StoredSettingNotifier<TranscriptionMode> &m_mode;
    StoredSettingNotifier<RecordingLanguage> &m_language;
    Environment m_env;

    bool m_starting = false;
    bool m_recovering = false;
    bool m_recoveryRan = false;
    bool m_ending = false;
    bool m_cancelling = false;
    // The mode the running session started in: a change made meanwhile must not send its file down the
    // wrong path.
    std::optional<TranscriptionMode> m_sessionMode;
    // When the running session began, for its record should its note not be made.
    std::optional<DateTime> m_sessionStartedAt;
    bool m_autoStopSeen = false;
    bool m_writeFailureSeen = false;
};

} // namespace norvel
