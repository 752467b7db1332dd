#include "services/recording_session_service.h"

#include "core/l10n/app_tr.h"
#include "core/utils/formatters.h"
#include "core/utils/log.h"
#include "core/utils/scope_guard.h"
#include "core/utils/unawaited.h"
#include "services/audio_service.h"
#include "services/pending_note_builder.h"
#include "services/session_recorder.h"
#include "services/wav_reader.h"
#include "services/wav_writer.h"

#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QFileInfo>

#include <chrono>

namespace norvel {

namespace {
UsageSource usageSource(TranscriptionMode mode, bool useProxy)
{
    if (mode != TranscriptionMode::gemini)
        return UsageSource::local;
    return useProxy ? UsageSource::ourGemini : UsageSource::userGemini;
}

// Clears a busy flag when the flow ends, however it ends, unless the service is gone.
struct FlagGuard
{
    QPointer<RecordingSessionService> alive;
    bool &flag;
    ~FlagGuard()
    {
        if (alive)
            flag = false;
    }
};

// The length of the samples a WAV file holds, however far its header was updated; none for other files.
std::optional<double> audioSeconds(const QString &path)
{
    if (!path.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive))
        return std::nullopt;
    bool opened = false;
    const WavLayout wav = WavReader::walkFile(path, &opened);
    if (!opened || wav.sampleRate < 1 || wav.dataStart < 1 || wav.blockAlign() < 1)
        return std::nullopt;
    // The recorder writes nothing after the samples.
    const qint64 bytes = std::max<qint64>(0, wav.fileSize - wav.dataStart);
    return double(bytes / wav.blockAlign()) / wav.sampleRate;
}

// When a recovered recording was made: the start its record holds; for a record of an earlier build,
// when its file was last written.
DateTime recordedAt(const InterruptedRecording &record)
{
    if (record.startedAt)
        return record.startedAt->toLocal();
    const QDateTime written = QFileInfo(record.path).lastModified();
    if (written.isValid())
        return DateTime::fromEpochUs(written.toMSecsSinceEpoch() * 1000, false);
    return DateTime::nowLocal();
}
} // namespace

RecordingSessionService::RecordingSessionService(SessionRecorder &recorder,
                                                 StoredSettingNotifier<TranscriptionMode> &mode,
                                                 StoredSettingNotifier<RecordingLanguage> &language, Environment env,
                                                 QObject *parent)
    : QObject(parent), m_recorder(recorder), m_mode(mode), m_language(language), m_env(std::move(env))
{
    m_autoStopSeen = m_recorder.state().autoStopTriggered;
    m_writeFailureSeen = !m_recorder.state().writeFailure.isEmpty();
    connect(&m_recorder, &NotifierBase::changed, this, &RecordingSessionService::onRecorderChanged);
}

RecordingSessionService::~RecordingSessionService() = default;

void RecordingSessionService::onRecorderChanged()
{
    const bool triggered = m_recorder.state().autoStopTriggered;
    const bool failed = !m_recorder.state().writeFailure.isEmpty();
    const bool edge = (triggered && !m_autoStopSeen) || (failed && !m_writeFailureSeen);
    m_autoStopSeen = triggered;
    m_writeFailureSeen = failed;
    if (!edge)
        return;
    // The recorder never ends a session by itself; the auto-stop ends it as End Session does, and so
    // does a file that cannot take more audio: what it holds becomes the note.
    unawaited([](QPointer<RecordingSessionService> self) -> QCoro::Task<void> {
        if (self)
            co_await self->endSession();
    }(QPointer<RecordingSessionService>(this)));
}

QCoro::Task<RecordingSessionService::Reply> RecordingSessionService::toggleRecording(RecordingUi &ui)
{
    // Pausing a session whose stop or cancel is already under way would only race it.
    if (m_ending || m_cancelling)
        co_return Reply{};
    QPointer<RecordingSessionService> alive(this);
    if (m_recorder.state().recording) {
        if (m_recorder.state().paused)
            co_await m_recorder.resumeRecording();
        else
            co_await m_recorder.pauseRecording();
        co_return Reply{.acted = true};
    }
    // A tap while a start (or its cloud checks) is still in flight is ignored.
    if (m_starting)
        co_return Reply{};
    m_starting = true;
    Q_EMIT startingChanged();
    auto started = onScopeExit([this, alive] {
        if (!alive)
            return;
        m_starting = false;
        Q_EMIT startingChanged();
    });
    // The recovery at launch may still be reading the records (a locked keychain holds its answers), or
    // could not read them: this session's own would be taken for a crashed one.
    if (!m_recovering && !m_recoveryRan) {
        // Goes on to queue its job by itself.
        unawaited([](QPointer<RecordingSessionService> self) -> QCoro::Task<void> {
            if (self)
                co_await self->recover();
        }(alive));
    }
    if (m_recovering) {
        co_await qCoro(this, &RecordingSessionService::recoverySettled);
        if (!alive)
            co_return Reply{};
    }

    if (m_mode.state() == TranscriptionMode::gemini) {
        const std::optional<bool> consent = m_env.cloudAiConsent();
        if (!consent) {
            const std::optional<bool> answer = co_await ui.askConsent();
            if (!alive)
                co_return Reply{};
            if (answer != std::optional<bool>(true))
                co_return Reply{.snack = QStringLiteral(
                                    "Cloud AI not enabled. Pick Whisper or live STT, or enable Cloud AI in Settings.")};
        } else if (!*consent) {
            co_return Reply{.snack
                            = QStringLiteral("Cloud AI is off. Enable it in Settings or pick an on-device mode.")};
        }
        if (!m_env.isSignedIn()) {
            const SignInOutcome outcome = co_await ui.askSignIn();
            if (!alive || outcome == SignInOutcome::dismissed)
                co_return Reply{};
            if (outcome == SignInOutcome::fellBack) {
                co_await m_env.setMode(TranscriptionMode::whisper);
                if (!alive)
                    co_return Reply{};
            }
        }
    }
    // Haptics and the system click have no counterpart here.
    const TranscriptionMode mode = m_mode.state();
    co_await m_recorder.startRecording();
    if (!alive)
        co_return Reply{};
    if (m_recorder.state().recording) {
        m_sessionMode = mode;
        m_sessionStartedAt = DateTime::nowWithOffset();
    }
    if (m_recorder.lastError())
        co_return Reply{.snack = *m_recorder.lastError()};
    co_return Reply{.acted = true};
}

QCoro::Task<bool> RecordingSessionService::cancelRecording()
{
    if (!m_recorder.state().recording || m_ending || m_cancelling)
        co_return false;
    // Until the recorder has stopped and deleted the file, End Session would save a note about to lose it.
    m_cancelling = true;
    QPointer<RecordingSessionService> alive(this);
    FlagGuard guard{alive, m_cancelling};
    m_sessionMode.reset();
    m_sessionStartedAt.reset();
    try {
        co_await m_recorder.cancelRecording();
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Capture] Cancel failed: ") + QString::fromUtf8(e.what()));
    }
    co_return true;
}

QCoro::Task<bool> RecordingSessionService::endSession()
{
    if (!m_recorder.state().recording || m_ending || m_cancelling)
        co_return false;
    // A second press, or the auto-stop edge, while this stop is in flight would make a second note.
    m_ending = true;
    QPointer<RecordingSessionService> alive(this);
    FlagGuard guard{alive, m_ending};

    const TranscriptionMode mode = m_sessionMode.value_or(m_mode.state());
    const RecordingLanguage language = m_language.state();
    const int seconds = m_recorder.state().elapsedSeconds;
    const std::optional<DateTime> startedAt = m_sessionStartedAt;
    const QString writeFailure = m_recorder.state().writeFailure;
    logLine(QStringLiteral("[Capture] End session: mode=TranscriptionMode.") + transcriptionModeName(mode)
            + QStringLiteral(", duration=") + QString::number(seconds) + QStringLiteral("s"));

    std::optional<QString> path;
    QString liveTranscript;
    try {
        path = co_await m_recorder.stopRecording();
        if (!alive)
            co_return false;
        liveTranscript = m_recorder.state().liveTranscript;
        logLine(QStringLiteral("[Capture] Stopped. audioPath=") + path.value_or(QStringLiteral("null"))
                + QStringLiteral(", liveTranscript=") + QString::number(liveTranscript.size())
                + QStringLiteral(" chars"));
    } catch (const std::exception &e) {
        if (!alive)
            co_return false;
        logLine(QStringLiteral("[Capture] Stop failed: ") + QString::fromUtf8(e.what()));
        path.reset();
        liveTranscript.clear();
    }

    // The note is as long as its audio: the timer may have run while the input lagged.
    const double recorded = m_recorder.state().audioSeconds.value_or(seconds);
    std::optional<MeetingNote> saved;
    QString saveError = QStringLiteral("the pending note was not saved");
    try {
        saved = co_await m_env.createNote(PendingNoteBuilder::endedSession(path, recorded, mode));
        logLine(QStringLiteral("[Capture] Pending note saved: id=")
                + (saved && saved->id() ? *saved->id() : QStringLiteral("null")));
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Capture] CRITICAL: createNote failed: ") + QString::fromUtf8(e.what()));
        saveError = QString::fromUtf8(e.what());
        saved.reset();
    }
    const bool savedWithId = saved && saved->id() && !saved->id()->isEmpty();
    if (path) {
        // The record goes once the note is on disk; until then a crash, or a disk that takes nothing,
        // must still leave the next start a way to the recording. (Named before the co_await: GCC 12
        // destroys a braced temporary inside one twice.)
        const InterruptedRecording record{.path = *path, .seconds = int(recorded), .startedAt = startedAt};
        if (savedWithId) {
            auto settling = settleRecords({record});
            co_await std::move(settling);
        } else {
            auto parking = m_recorder.park(record);
            co_await std::move(parking);
        }
    }
    if (!alive)
        co_return false;

    m_recorder.reset();
    m_sessionMode.reset();
    m_sessionStartedAt.reset();
    if (savedWithId) {
        m_env.countRecording(usageSource(mode, m_env.usesProxy()));
        // Handed over without waiting; the job reports its progress on the note.
        m_env.enqueue(RecordingJob(*saved->id(), path, mode, language.displayName, language.code, liveTranscript,
                                   int(wholeSeconds(recorded))));
    }
    m_ending = false;
    QStringList told;
    if (!writeFailure.isEmpty())
        told << AppTr::t(QStringLiteral("recordingWriteFailed"), {{QStringLiteral("reason"), writeFailure}});
    if (!savedWithId)
        told << AppTr::t(QStringLiteral("errorOccurred")) + saveError;
    Q_EMIT sessionEnded(told.join(QLatin1Char(' ')));
    co_return true;
}

bool RecordingSessionService::isRecording() const
{
    return m_recorder.state().recording;
}

QCoro::Task<void> RecordingSessionService::endForQuit()
{
    QPointer<RecordingSessionService> alive(this);
    while (m_ending || m_cancelling) {
        co_await qCoro(&m_recorder, &NotifierBase::changed, std::chrono::milliseconds(quitWaitMs));
        if (!alive)
            co_return;
    }
    if (!m_recorder.state().recording)
        co_return;
    if (m_sessionMode.value_or(m_mode.state()) == TranscriptionMode::speechToText) {
        co_await endSession();
        co_return;
    }
    m_ending = true;
    FlagGuard guard{alive, m_ending};
    logLine(QStringLiteral("[Capture] Quitting during a recording: kept for the next start"));
    try {
        co_await m_recorder.stopForNextStart();
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Capture] Stop failed: ") + QString::fromUtf8(e.what()));
    }
    if (!alive)
        co_return;
    m_recorder.reset();
    m_sessionMode.reset();
    m_sessionStartedAt.reset();
}

QCoro::Task<bool> RecordingSessionService::recoverInterruptedRecording()
{
    if (!m_recovering && (m_starting || m_ending || m_cancelling || isRecording())) {
        logLine(QStringLiteral("[CrashRecovery] A recording of this run is under way; nothing to recover"));
        co_return false;
    }
    co_return co_await recover();
}

QCoro::Task<bool> RecordingSessionService::recover()
{
    QPointer<RecordingSessionService> alive(this);
    if (m_recovering) {
        const bool recovered = co_await qCoro(this, &RecordingSessionService::recoverySettled);
        co_return recovered && !alive.isNull();
    }
    m_recovering = true;
    // Told once the records' notes are stored; a start waits for no more than that. A recovery that could
    // not read them all is run again by the next start.
    bool settled = false;
    bool readAll = false;
    const auto settle = [this, alive, &settled, &readAll](bool recovered) {
        if (!alive || settled)
            return;
        settled = true;
        m_recovering = false;
        m_recoveryRan = readAll;
        Q_EMIT recoverySettled(recovered);
    };
    auto unsettled = onScopeExit([&settle] { settle(false); });

    const RecordsRead found = co_await m_recorder.readRecords();
    if (!alive)
        co_return false;
    if (found.failed)
        logLine(QStringLiteral("[CrashRecovery] The keychain did not answer; its records are read again before the "
                               "next recording"));
    readAll = !found.failed;
    QList<std::pair<QString, QString>> made; // note id, audio path
    QList<InterruptedRecording> noted;
    for (const InterruptedRecording &record : found.records) {
        // The program ended after the note reached the disk and before its record went. A note saved only
        // after its record was parked may play the M4A made from the recorded WAV, which the job kept.
        const QString compressed = AudioService::m4aPathFor(record.path);
        const bool compressedPlayed = record.path.endsWith(QLatin1String(".wav")) && m_env.holdsAudio(compressed);
        if (compressedPlayed || m_env.holdsAudio(record.path)) {
            const QString played = compressedPlayed
                ? compressed + QStringLiteral(" (made from ") + record.path + QStringLiteral(")")
                : record.path;
            logLine(QStringLiteral("[CrashRecovery] A note already plays ") + played
                    + QStringLiteral("; its record goes"));
            unawaited(m_recorder.release(record.path));
            continue;
        }
        // The crash left the header behind the samples, and what reads the file next goes by the header.
        if (record.path.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive) && QFileInfo::exists(record.path)
            && !WavWriter::describeAllSamples(record.path))
            logLine(QStringLiteral("[CrashRecovery] Cannot bring the header up to the samples: ") + record.path);
        const double seconds = audioSeconds(record.path).value_or(record.seconds);
        logLine(QStringLiteral("[CrashRecovery] Found interrupted recording: ") + record.path + QStringLiteral(" (")
                + QString::number(seconds) + QStringLiteral("s)"));
        std::optional<MeetingNote> note;
        try {
            auto creating = m_env.createNote(PendingNoteBuilder::recovered(record.path, seconds, recordedAt(record)));
            note = co_await std::move(creating);
        } catch (const std::exception &e) {
            logLine(QStringLiteral("[CrashRecovery] CRITICAL: createNote failed: ") + QString::fromUtf8(e.what()));
        }
        if (!alive)
            co_return false;
        if (note && note->id() && !note->id()->isEmpty()) {
            made.append({*note->id(), record.path});
            noted.append(record);
        } else {
            co_await m_recorder.park(record); // tried again at the next start
            if (!alive)
                co_return false;
        }
    }
    if (!noted.isEmpty()) {
        auto settling = settleRecords(noted);
        co_await std::move(settling);
        if (!alive)
            co_return false;
    }
    if (made.isEmpty())
        co_return false;
    settle(true);
    if (!alive)
        co_return false;

    // The settings may still be loading at the first frame: wait for the stored language, and take the
    // mode from the file itself, since a WAV only goes to the on-device model and an M4A only to the cloud.
    if (!co_await waitForSettings())
        co_return false;
    const RecordingLanguage &lang = m_language.state();
    for (const auto &[id, path] : made) {
        TranscriptionMode jobMode = m_mode.state();
        if (path.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive))
            jobMode = TranscriptionMode::whisper;
        else if (path.endsWith(QStringLiteral(".m4a"), Qt::CaseInsensitive))
            jobMode = TranscriptionMode::gemini;
        m_env.enqueue(RecordingJob(id, path, jobMode, lang.displayName, lang.code, QString(), 0));
    }
    co_return true;
}

QCoro::Task<bool> RecordingSessionService::settleRecords(QList<InterruptedRecording> records)
{
    QPointer<RecordingSessionService> alive(this);
    auto waiting = m_env.notesOnDisk();
    const bool onDisk = co_await std::move(waiting);
    if (!alive)
        co_return false;
    for (const InterruptedRecording &record : records) {
        if (onDisk) {
            unawaited(m_recorder.release(record.path));
            continue;
        }
        logLine(QStringLiteral("[Capture] The note of ") + record.path
                + QStringLiteral(" is not on disk; its recording is parked for the next start"));
        co_await m_recorder.park(record);
        if (!alive)
            co_return false;
    }
    co_return onDisk;
}

QCoro::Task<bool> RecordingSessionService::waitForSettings()
{
    QPointer<RecordingSessionService> alive(this);
    QElapsedTimer waited;
    waited.start();
    while (!(m_language.isLoaded() && m_mode.isLoaded())) {
        const qint64 left = settingsWaitMs - waited.elapsed();
        if (left <= 0) {
            logLine(QStringLiteral("[CrashRecovery] Stored recording settings not loaded; using the current ones"));
            break;
        }
        NotifierBase &pending = m_language.isLoaded() ? static_cast<NotifierBase &>(m_mode) : m_language;
        co_await qCoro(&pending, &NotifierBase::loaded, std::chrono::milliseconds(left));
        if (!alive)
            co_return false;
    }
    co_return true;
}

} // namespace norvel
