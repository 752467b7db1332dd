#pragma once

#include "core/utils/provider_container.h"
#include "services/session_recorder.h"

#include <QCoro/QCoroTask>
#include <QTimer>

#include <optional>

namespace norvel {

struct AudioInterruption;

// The state machine of a recording session, with crash breadcrumbs in the preference store.
// It never ends a session by itself: at the auto-stop limit it only raises autoStopTriggered.
class RecordingNotifier final : public SessionRecorder
{
public:
    explicit RecordingNotifier(ProviderContainer &container);
    ~RecordingNotifier() override;

    // Never throws; a failed start leaves the state idle and sets lastError and lastFailure. The state
    // says `starting` until the input's first samples arrive; the session and its timer begin with them.
    [[nodiscard]] QCoro::Task<void> startRecording() override;
    [[nodiscard]] QCoro::Task<void> pauseRecording() override;
    [[nodiscard]] QCoro::Task<void> resumeRecording() override;
    // The audio file; none in the live speech mode (its text goes into liveTranscript).
    [[nodiscard]] QCoro::Task<std::optional<QString>> stopRecording() override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> stopForNextStart() override;
    // Ends the session and deletes its audio file.
    [[nodiscard]] QCoro::Task<void> cancelRecording() override;
    void reset() override;

    [[nodiscard]] QCoro::Task<void> park(InterruptedRecording recording) override;
    [[nodiscard]] QCoro::Task<RecordsRead> readRecords() override;
    [[nodiscard]] QCoro::Task<void> release(QString path) override;

    const std::optional<QString> &lastError() const override { return m_lastError; }
    const std::optional<RecordingStartFailure> &lastFailure() const { return m_lastFailure; }

    // Whole seconds recorded in the running session, pauses excluded (wall clock).
    int elapsedNow() const;
    // The 1-second ticker's work; public so tests can step a replaced clock.
    void tick();
    bool tickerActive() const { return m_ticker.isActive(); }

    static constexpr int tickIntervalMs = 1000;
    // How long a running session waits before it tries again to write a record the keychain kept it from.
    static constexpr int recordRetryMs = 5000;
    // How long a start waits for the input's first samples before it fails.
    static constexpr int firstSamplesLimitMs = 10000;
    void setFirstSamplesLimitForTesting(int ms) { m_firstSamplesLimitMs = ms; }

private:
    [[nodiscard]] QCoro::Task<std::optional<QString>> stop(bool keepForNextStart);
    void markRecordingActive(const QString &path);
    [[nodiscard]] QCoro::Task<void> writeRecord(int seconds, bool first);
    void writeDuration(int seconds);
    void onAmplitude(double value);
    void onInterruption(const AudioInterruption &event);
    void onTranscript(const QString &text);
    void onWriteFailed(const QString &reason);
    void cancelSessionSubscriptions();

    ProviderContainer &m_container;
    QTimer m_ticker;
    QTimer m_recordRetry;
    std::optional<qint64> m_startedAtUs;
    qint64 m_pausedTotalUs = 0;
    std::optional<qint64> m_pauseStartedAtUs;
    QMetaObject::Connection m_amplitudeSub;
    QMetaObject::Connection m_transcriptSub;
    QMetaObject::Connection m_interruptionSub;
    QMetaObject::Connection m_writeFailedSub;
    std::optional<QString> m_lastError;
    std::optional<RecordingStartFailure> m_lastFailure;
    int m_autoStopLimit = 900;
    // The running session's record, once written (while the keychain does not say what it holds, none is
    // written over a record it does not know; it is tried again until the session ends).
    std::optional<InterruptedRecording> m_record;
    std::shared_ptr<bool> m_recordWritten = std::make_shared<bool>(false);
    int m_firstSamplesLimitMs = firstSamplesLimitMs;

    QList<double> m_window = RecordingState::restingWave();
    quint64 m_sampleCounter = 0;
    double m_lastPublished = RecordingState::restingBar;
};

inline const Provider<RecordingNotifier> recordingStateProvider{
    "recordingStateProvider", [](ProviderContainer &c) { return std::make_shared<RecordingNotifier>(c); }};

} // namespace norvel
