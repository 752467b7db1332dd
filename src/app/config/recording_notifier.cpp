/*
 * Runs a recording session in either the audio-file modes or the live speech mode, and keeps a
 * crash record in secure storage so a recording cut off by a crash can be found at the next start.
 * startRecording checks the microphone permission, opens the chosen input, waits for its first
 * samples and only then starts the ticker, which publishes the elapsed time, writes the duration
 * every ten seconds and the live transcript every thirty. stopRecording, stopForNextStart and
 * cancelRecording end the session. The crash record is a set of breadcrumb keys for the live
 * session plus a parked JSON list of older records moved aside. Every change to these goes through
 * inOrder, which runs them one at a time in call order across the process. readRecords returns the
 * records that belong to this data folder, and release drops one by its path.
 */
#include "config/recording_notifier.h"

#include "config/audio_providers.h"
#include "config/auto_stop_notifier.h"
#include "config/recording_language_notifier.h"
#include "config/transcription_mode_notifier.h"
#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "core/utils/preference_keys.h"
#include "core/utils/recording_file.h"
#include "core/utils/scope_guard.h"
#include "core/utils/secure_storage.h"
#include "core/utils/unawaited.h"
#include "services/audio_exceptions.h"
#include "services/audio_service.h"
#include "services/transcription_service.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPromise>

#include <algorithm>
#include <cmath>

namespace norvel {

namespace {
// Text that is not a JSON array gives an empty list; a missing path or seconds field reads as an
// empty string or zero.
QList<InterruptedRecording> parkedFrom(const QString &text)
{
    QList<InterruptedRecording> parked;
    for (const QJsonValue &value : QJsonDocument::fromJson(text.toUtf8()).array()) {
        const QJsonObject o = value.toObject();
        parked.append({.path = o.value(QStringLiteral("path")).toString(),
                       .seconds = o.value(QStringLiteral("seconds")).toInt(),
                       .startedAt = DateTime::parse(o.value(QStringLiteral("started_at")).toString())});
    }
    return parked;
}

QString parkedText(const QList<InterruptedRecording> &parked)
{
    QJsonArray list;
    for (const InterruptedRecording &r : parked)
        list.append(QJsonObject{
            {QStringLiteral("path"), r.path},
            {QStringLiteral("seconds"), r.seconds},
            {QStringLiteral("started_at"),
             r.startedAt ? QJsonValue(r.startedAt->toIsoStringWithOffset()) : QJsonValue(QJsonValue::Null)},
        });
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Changes to the records run one after another in the order they were asked: a start's writes held by a
// slow keychain must not land after the clear of the same recording. The keychain is the process's, so
// the queue is too.
QFuture<void> &recordsTail()
{
    // The queue starts from an already finished future, so the first queued change runs without
    // waiting.
    static QFuture<void> tail = [] {
        QPromise<void> done;
        done.start();
        done.finish();
        return done.future();
    }();
    return tail;
}

template<class Op>
auto inOrder(Op op) -> decltype(op())
{
    // The call makes its own promise the new tail before it waits, so the next call queues behind
    // it even while this one still waits: with A, B and C asked in turn, B waits on A and C waits
    // on B.
    const QFuture<void> before = recordsTail();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    recordsTail() = done->future();
    // The promise is finished when the coroutine ends, also when op throws, so a failed change
    // does not hold up the ones behind it.
    auto finish = onScopeExit([done] { done->finish(); });
    // A finished predecessor is not awaited, so the change does not suspend for nothing.
    if (!before.isFinished())
        co_await before;
    co_return co_await op();
}

QCoro::Task<void> removeKeys(QStringList keys)
{
    // Keys are removed one by one in list order, so the first key listed goes first.
    for (const QString &key : keys)
        co_await secureStorage().remove(key);
}

// The path first: a record without it is no record.
QCoro::Task<void> clearBreadcrumbs()
{
    return removeKeys({PrefKeys::crashRecoveryAudio, PrefKeys::crashRecoveryDuration,
                       PrefKeys::crashRecoveryLiveTranscript, PrefKeys::crashRecoveryStartedAt});
}

// The breadcrumbs' record; `failed` when the keychain did not answer for its path.
struct LiveRead
{
    std::optional<InterruptedRecording> record;
    bool failed = false;
};

// Results are named before they are returned: GCC 12 destroys a braced temporary in a co_return twice.
QCoro::Task<LiveRead> readBreadcrumbs()
{
    LiveRead out;
    // tryRead tells a keychain failure apart from an absent key; only the path's read is checked
    // that way, and the other keys use plain reads.
    const SecureRead path = co_await secureStorage().tryRead(PrefKeys::crashRecoveryAudio);
    out.failed = path.failed;
    if (path.failed || !path.value)
        co_return out;
    const std::optional<QString> duration = co_await secureStorage().read(PrefKeys::crashRecoveryDuration);
    const std::optional<QString> startedAt = co_await secureStorage().read(PrefKeys::crashRecoveryStartedAt);
    bool ok = false;
    // A duration that is not a base-10 integer counts as zero: "45" gives 45, "4x" gives 0, and so
    // does a missing key.
    const int seconds = duration ? duration->toInt(&ok, 10) : 0;
    InterruptedRecording record;
    record.path = *path.value;
    record.seconds = ok ? seconds : 0;
    record.startedAt = DateTime::parse(startedAt.value_or(QString()));
    out.record = record;
    co_return out;
}

struct ParkedRead
{
    QList<InterruptedRecording> records;
    bool failed = false;
};

QCoro::Task<ParkedRead> readParked()
{
    const SecureRead stored = co_await secureStorage().tryRead(PrefKeys::crashRecoveryParked);
    ParkedRead out;
    // Whatever value came back is still parsed, so a failed read usually gives an empty list
    // alongside failed.
    out.records = parkedFrom(stored.value.value_or(QString()));
    out.failed = stored.failed;
    co_return out;
}

QCoro::Task<bool> storeParked(QList<InterruptedRecording> parked)
{
    // An empty list stores no text for the key.
    const std::optional<QString> text = parked.isEmpty() ? std::nullopt : std::optional<QString>(parkedText(parked));
    co_return co_await secureStorage().tryWrite(PrefKeys::crashRecoveryParked, text);
}

QCoro::Task<bool> addParked(InterruptedRecording recording)
{
    // A list that could not be read is not written over, because that would drop the entries it
    // holds.
    ParkedRead parked = co_await readParked();
    if (parked.failed)
        co_return false;
    // At most one entry per path: parking the same recording again replaces its earlier entry and
    // moves it to the end.
    parked.records.removeIf([&](const InterruptedRecording &r) { return r.path == recording.path; });
    parked.records.append(recording);
    co_return co_await storeParked(parked.records);
}

// Whether a record is this data folder's to take: a recording of another folder is left alone, one of
// this folder that names no recording has nothing to keep.
enum class Owner { ours, notARecording, otherFolder };
// The folder test comes first, so a file of another folder is never classified as a recording
// here; only a file that exists in this folder yet is no recording gets logged.
Owner ownerOf(const QString &path)
{
    if (!RecordingFile::inRecordingsFolder(path)) {
        logLine(QStringLiteral("[Recording] Left alone a crash record of another data folder: ") + path);
        return Owner::otherFolder;
    }
    if (RecordingFile::isRecording(path))
        return Owner::ours;
    if (QFileInfo::exists(path))
        logLine(QStringLiteral("[Recording] Ignoring a crash breadcrumb that is not a recording: ") + path);
    return Owner::notARecording;
}
} // namespace

RecordingNotifier::RecordingNotifier(ProviderContainer &container) : m_container(container)
{
    m_ticker.setInterval(tickIntervalMs);
    // A coarse timer may fire early and skip the second whose breadcrumb is due.
    m_ticker.setTimerType(Qt::PreciseTimer);
    // Each tick updates the published elapsed seconds and may write breadcrumbs; tick itself does
    // nothing while not recording or while paused.
    QObject::connect(&m_ticker, &QTimer::timeout, this, [this] { tick(); });
    m_recordRetry.setSingleShot(true);
    m_recordRetry.setInterval(recordRetryMs);
    // The retry runs only while this session has a record whose path write has not yet succeeded.
    QObject::connect(&m_recordRetry, &QTimer::timeout, this, [this] {
        if (m_record && !*m_recordWritten)
            unawaited(writeRecord(elapsedNow(), false));
    });
    auto &audio = m_container.read(audioServiceProvider);
    m_interruptionSub = QObject::connect(&audio, &AudioService::interruption, this,
                                         [this](const AudioInterruption &e) { onInterruption(e); });
}

RecordingNotifier::~RecordingNotifier()
{
    // Clearing the timing state means any tick or elapsed time still read during teardown reports
    // zero.
    m_ticker.stop();
    m_startedAtUs.reset();
    m_pauseStartedAtUs.reset();
    m_pausedTotalUs = 0;
    cancelSessionSubscriptions();
    QObject::disconnect(m_interruptionSub);
}

void RecordingNotifier::cancelSessionSubscriptions()
{
    QObject::disconnect(m_amplitudeSub);
    QObject::disconnect(m_transcriptSub);
    QObject::disconnect(m_writeFailedSub);
}

QCoro::Task<void> RecordingNotifier::startRecording()
{
    m_lastError.reset();
    m_lastFailure.reset();
    QPointer<NotifierBase> alive(this);
    auto &audio = m_container.read(audioServiceProvider);
    const TranscriptionMode mode = m_container.read(transcriptionModeProvider).state();
    // Shown until the input delivers; a start that ends any other way takes it back.
    setState(state().copyWith({.starting = true}));
    // The guard clears starting at every exit that leaves it set: a denied permission, a failed
    // start or an early return.
    auto notStarting = onScopeExit([this, alive] {
        if (alive && state().starting)
            setState(state().copyWith({.starting = false}));
    });
    std::optional<QString> failed;
    try {
        // After each suspension the notifier may have been destroyed; alive is checked before any
        // member is touched.
        const bool granted = co_await audio.hasPermission();
        if (!alive)
            co_return;
        if (!granted) {
            m_lastError = QString("Microphone permission denied");
            m_lastFailure = RecordingStartFailure::micPermissionDenied;
            co_return;
        }
        if (mode == TranscriptionMode::speechToText) {
            auto &speech = m_container.read(transcriptionServiceProvider);
            const QString languageId = m_container.read(recordingLanguageProvider).state().id;
            co_await speech.startListening(languageId);
            if (!alive)
                co_return;
            m_transcriptSub = QObject::connect(&speech, &TranscriptionService::transcript, this,
                                               [this](const QString &t) { onTranscript(t); });
        } else {
            co_await audio.startRecording(mode == TranscriptionMode::whisper);
            if (!alive)
                co_return;
            // The input may open well after the tap: what is said before its first samples is not in the
            // file, so the session (its timer, its breadcrumb) begins only with them.
            if (!audio.capturing())
                co_await qCoro(&audio, &AudioService::captureStarted, std::chrono::milliseconds(m_firstSamplesLimitMs));
            if (!alive)
                co_return;
            // The wait above ends either on captureStarted or after m_firstSamplesLimitMs, so
            // capturing is checked again to tell the two apart; a 5000 ms limit reads as "5 s" in
            // the message.
            if (!audio.capturing())
                throw AudioInputException(QStringLiteral("No sound came from the audio input within %1 s")
                                              .arg(m_firstSamplesLimitMs / 1000.0));
            // No path means no crash record for this session.
            if (const std::optional<QString> path = audio.currentPath())
                markRecordingActive(*path);
            m_window = RecordingState::restingWave();
            m_sampleCounter = 0;
            m_lastPublished = RecordingState::restingBar;
            m_amplitudeSub
                = QObject::connect(&audio, &AudioService::amplitude, this, [this](double v) { onAmplitude(v); });
            m_writeFailedSub = QObject::connect(&audio, &AudioService::writeFailed, this,
                                                [this](const QString &reason) { onWriteFailed(reason); });
        }
    } catch (const std::exception &e) {
        // The cleanup is done after the try block, because co_await is not allowed inside a
        // handler and it needs to await stopRecording.
        failed = QString::fromUtf8(e.what());
    }
    if (!alive)
        co_return;
    if (failed) {
        cancelSessionSubscriptions();
        m_ticker.stop();
        // An input that opened but never delivered is closed, and its empty file goes.
        if (audio.isRecording()) {
            const std::optional<QString> path = co_await audio.stopRecording();
            if (!alive)
                co_return;
            if (path)
                QFile::remove(*path);
        }
        m_lastError = QString("Failed to start recording: ") + *failed;
        m_lastFailure = RecordingStartFailure::recordingError;
        co_return;
    }

    // The auto-stop limit is read once per session, so changing the setting mid-session does not
    // affect it.
    m_autoStopLimit = m_container.read(autoStopProvider).state();
    m_ticker.start();
    m_startedAtUs = Clock::nowUs();
    m_pausedTotalUs = 0;
    m_pauseStartedAtUs.reset();
    RecordingState started = state().copyWith({.recording = true,
                                               .starting = false,
                                               .paused = false,
                                               .elapsedSeconds = 0,
                                               .liveTranscript = QString(),
                                               .autoStopTriggered = false,
                                               .writeFailure = QString()});
    // The previous session's audio length is cleared so it is not shown as this session's.
    started.audioSeconds.reset();
    setState(started);
}

// Wall time since the start, less every pause, the current one included: started 100 s ago with 30
// s of past pauses and 5 s into a pause now, it gives 65.
int RecordingNotifier::elapsedNow() const
{
    if (!m_startedAtUs)
        return 0;
    const qint64 now = Clock::nowUs();
    qint64 paused = m_pausedTotalUs;
    if (m_pauseStartedAtUs)
        paused += now - *m_pauseStartedAtUs;
    const qint64 elapsed = (now - *m_startedAtUs) - paused;
    // Whole seconds, truncated; a clock that stepped back and made the value negative gives zero.
    return elapsed < 0 ? 0 : int(elapsed / 1000000);
}

void RecordingNotifier::tick()
{
    if (!state().recording || state().paused)
        return;
    const int a = elapsedNow();
    // Writes happen on ticks whose whole elapsed second is a multiple of ten (0, 10, 20 and so
    // on).
    if (a % 10 == 0)
        writeDuration(a);
    if (a % 30 == 0 && !state().liveTranscript.isEmpty())
        unawaited(inOrder([text = state().liveTranscript] {
            return secureStorage().write(PrefKeys::crashRecoveryLiveTranscript, text);
        }));
    // Once the limit is reached every tick keeps autoStopTriggered set; ending the session is left
    // to whoever watches the state.
    if (a < m_autoStopLimit)
        setState(state().copyWith({.elapsedSeconds = a}));
    else
        setState(state().copyWith({.elapsedSeconds = a, .autoStopTriggered = true}));
}

void RecordingNotifier::onAmplitude(double v)
{
    ++m_sampleCounter;
    // Only every third sample shifts the window: samples 1 and 2 are dropped, sample 3 goes in.
    if (m_sampleCounter % 3 != 0)
        return;
    m_window.removeFirst();
    m_window.append(v);
    // The window still shifts, but the state is published only when the new value differs by 0.5
    // or more from the last one published, which limits redraws.
    if (std::abs(v - m_lastPublished) < 0.5)
        return;
    m_lastPublished = v;
    setState(state().copyWith({.waveAmplitudes = m_window}));
}

void RecordingNotifier::onTranscript(const QString &text)
{
    setState(state().copyWith({.liveTranscript = text}));
}

void RecordingNotifier::onWriteFailed(const QString &reason)
{
    // Only the first write failure of a session is recorded; startRecording clears it for the next
    // one.
    if (!state().recording || !state().writeFailure.isEmpty())
        return;
    logLine(QStringLiteral("[RecordingNotifier] The recording cannot be written (") + reason
            + QStringLiteral(") — ending the session"));
    setState(state().copyWith({.writeFailure = reason}));
}

void RecordingNotifier::onInterruption(const AudioInterruption &event)
{
    if (event.kind == AudioInterruption::Kind::began) {
        if (state().recording && !state().paused) {
            logLine(QStringLiteral("[RecordingNotifier] Audio interruption began — pausing"));
            unawaited(pauseRecording());
        }
        return;
    }
    // An ending interruption only logs; the session stays paused until the user resumes it.
    logLine(QStringLiteral("[RecordingNotifier] Audio interruption ended (shouldResume=")
            + (event.shouldResume ? "true" : "false") + ") — leaving paused for user");
}

QCoro::Task<void> RecordingNotifier::pauseRecording()
{
    if (!state().recording || state().paused)
        co_return;
    QPointer<NotifierBase> alive(this);
    // The live speech mode has no audio file to pause, so only the timing and state pause.
    if (m_container.read(transcriptionModeProvider).state() != TranscriptionMode::speechToText) {
        co_await m_container.read(audioServiceProvider).pauseRecording();
        if (!alive)
            co_return;
    }
    m_pauseStartedAtUs = Clock::nowUs();
    setState(state().copyWith({.paused = true}));
    logLine(QString("[RecordingNotifier] Paused"));
}

QCoro::Task<void> RecordingNotifier::resumeRecording()
{
    if (!state().recording || !state().paused)
        co_return;
    QPointer<NotifierBase> alive(this);
    if (m_container.read(transcriptionModeProvider).state() != TranscriptionMode::speechToText) {
        co_await m_container.read(audioServiceProvider).resumeRecording();
        if (!alive)
            co_return;
    }
    if (m_pauseStartedAtUs) {
        // The finished pause joins the total that elapsedNow subtracts.
        m_pausedTotalUs += Clock::nowUs() - *m_pauseStartedAtUs;
        m_pauseStartedAtUs.reset();
    }
    setState(state().copyWith({.paused = false}));
    logLine(QString("[RecordingNotifier] Resumed"));
}

QCoro::Task<std::optional<QString>> RecordingNotifier::stopRecording()
{
    return stop(false);
}

QCoro::Task<std::optional<QString>> RecordingNotifier::stopForNextStart()
{
    return stop(true);
}

QCoro::Task<std::optional<QString>> RecordingNotifier::stop(bool keepForNextStart)
{
    auto &audio = m_container.read(audioServiceProvider);
    // The audio's own length where the recorder counts it: the wall clock also runs while the input lags.
    const int seconds = audio.isRecording() && audio.recordedSeconds() ? int(*audio.recordedSeconds()) : elapsedNow();
    // The ticker and retry stop first, so no tick or record write of this session runs while it is
    // being stopped.
    m_ticker.stop();
    m_recordRetry.stop();
    cancelSessionSubscriptions();
    QPointer<NotifierBase> alive(this);
    // Taking the record out of m_record ends the retry test and the same-session checks of writes
    // still under way.
    std::optional<InterruptedRecording> record = std::exchange(m_record, std::nullopt);
    if (record) {
        // The record stays until the note is on disk; it holds the whole length, should the program end first.
        record->seconds = seconds;
        // The final length is written so the record holds all of it, for the case where the
        // program ends before the note is saved.
        writeDuration(seconds);
        if (keepForNextStart) {
            // Parking moves the record aside before the next session's breadcrumbs take the keys.
            co_await park(*record);
            if (!alive)
                co_return std::nullopt;
        }
    }
    if (m_container.read(transcriptionModeProvider).state() == TranscriptionMode::speechToText) {
        const QString text = co_await m_container.read(transcriptionServiceProvider).stopListening();
        // The state is updated only if the notifier still exists, but the live transcript key is
        // removed either way.
        if (alive)
            setState(state().copyWith(
                {.recording = false, .waveAmplitudes = RecordingState::restingWave(), .liveTranscript = text}));
        // No file, so nothing to keep: only what its ticks wrote goes.
        unawaited(inOrder([] { return removeKeys({PrefKeys::crashRecoveryLiveTranscript}); }));
        co_return std::nullopt;
    }
    const std::optional<QString> path = co_await audio.stopRecording();
    if (alive) {
        RecordingState::Changes c{.recording = false,
                                  .waveAmplitudes = RecordingState::restingWave(),
                                  .audioSeconds = audio.recordedSeconds()};
        if (path)
            c.audioPath = *path;
        setState(state().copyWith(c));
    }
    co_return path;
}

QCoro::Task<void> RecordingNotifier::cancelRecording()
{
    m_ticker.stop();
    m_recordRetry.stop();
    cancelSessionSubscriptions();
    // Taken out first so a retry fired during the awaits below finds no record.
    const std::optional<InterruptedRecording> record = std::exchange(m_record, std::nullopt);
    QPointer<NotifierBase> alive(this);
    if (m_container.read(transcriptionModeProvider).state() == TranscriptionMode::speechToText) {
        unawaited(inOrder([] { return removeKeys({PrefKeys::crashRecoveryLiveTranscript}); }));
        co_await m_container.read(transcriptionServiceProvider).stopListening();
    } else {
        const std::optional<QString> path = co_await m_container.read(audioServiceProvider).stopRecording();
        if (path)
            QFile::remove(*path); // a failure to delete is ignored
        // The breadcrumbs or parked entry for this path go as well, since the file they point to
        // was deleted.
        if (record)
            unawaited(release(record->path));
    }
    if (!alive)
        co_return;
    setState(state().copyWith({.recording = false,
                               .paused = false,
                               .elapsedSeconds = 0,
                               .waveAmplitudes = RecordingState::restingWave(),
                               .liveTranscript = QString()}));
    logLine(QString("[Recording] Cancelled and discarded"));
}

void RecordingNotifier::reset()
{
    // Every field returns to its default, unlike stop, which keeps the path, length and transcript
    // for the caller.
    setState(RecordingState{});
}

void RecordingNotifier::markRecordingActive(const QString &path)
{
    m_recordRetry.stop();
    m_record = InterruptedRecording{.path = path, .startedAt = DateTime::nowWithOffset()};
    // Each session gets its own flag: a write of an earlier session still in the queue sets its
    // own flag and cannot mark this one written.
    m_recordWritten = std::make_shared<bool>(false);
    unawaited(writeRecord(0, true));
}

// A keychain that does not answer now may later (a locked keyring opened): until the record is written a
// crash would leave this recording without a note, so it is tried again while the session runs.
QCoro::Task<void> RecordingNotifier::writeRecord(int seconds, bool first)
{
    // The record and flag are copied now, so a later session changing m_record does not alter what
    // this write stores.
    const InterruptedRecording record = *m_record;
    const std::shared_ptr<bool> written = m_recordWritten;
    QPointer<NotifierBase> alive(this);
    auto writing = inOrder([record, seconds, first, written]() -> QCoro::Task<void> {
        const LiveRead live = co_await readBreadcrumbs();
        if (live.failed) {
            if (first)
                logLine(QStringLiteral("[Recording] The keychain did not say what its crash record holds; this "
                                       "recording writes none over it until it does"));
            co_return;
        }
        // What the breadcrumbs still hold (another data folder's recording, or one of ours whose note is
        // not on disk) is kept apart before this session's record takes their place.
        if (live.record && live.record->path != record.path && !co_await addParked(*live.record)) {
            if (first)
                logLine(QStringLiteral("[Recording] The crash record could not be kept apart; this recording "
                                       "writes none over it until it can"));
            co_return;
        }
        // The length so far: the ticks only write theirs once the path is there.
        co_await secureStorage().write(PrefKeys::crashRecoveryDuration, QString::number(seconds));
        // The start before the path, so a path is never read with an earlier session's start.
        co_await secureStorage().write(PrefKeys::crashRecoveryStartedAt, record.startedAt->toIsoStringWithOffset());
        *written = co_await secureStorage().tryWrite(PrefKeys::crashRecoveryAudio, record.path);
        if (*written && !first)
            logLine(QStringLiteral("[Recording] The crash record is written now that the keychain answers"));
    });
    co_await std::move(writing);
    // The retry starts only if this session's record is still current; a stopped or newer session
    // does not restart it.
    if (alive && !*written && m_record && m_record->path == record.path)
        m_recordRetry.start();
}

void RecordingNotifier::writeDuration(int seconds)
{
    // In the live speech mode there is no file, and its ticks write the duration alone.
    const bool ofAFile = m_record.has_value();
    unawaited(inOrder([seconds, ofAFile, written = m_recordWritten]() -> QCoro::Task<void> {
        if (ofAFile && !*written)
            co_return;
        co_await secureStorage().write(PrefKeys::crashRecoveryDuration, QString::number(seconds));
    }));
}

QCoro::Task<void> RecordingNotifier::park(InterruptedRecording recording)
{
    auto parking = inOrder([recording]() -> QCoro::Task<void> {
        if (!co_await addParked(recording))
            logLine(QStringLiteral("[Recording] A recording could not be parked for the next start: ")
                    + recording.path);
    });
    co_await std::move(parking);
}

QCoro::Task<RecordsRead> RecordingNotifier::readRecords()
{
    auto reading = inOrder([]() -> QCoro::Task<RecordsRead> {
        RecordsRead out;
        const ParkedRead parked = co_await readParked();
        out.failed = parked.failed;
        QList<InterruptedRecording> kept;
        for (const InterruptedRecording &r : parked.records) {
            // Entries of another folder stay stored but are not returned; only entries naming no
            // recording are dropped for good.
            const Owner owner = ownerOf(r.path);
            if (owner == Owner::notARecording)
                continue;
            kept.append(r);
            if (owner == Owner::ours)
                out.records.append(r);
        }
        // The list is stored again only when something was dropped.
        if (kept.size() != parked.records.size())
            co_await storeParked(kept);

        const LiveRead live = co_await readBreadcrumbs();
        out.failed = out.failed || live.failed;
        // The live breadcrumbs are read after the parked list, and a live path already found among
        // the parked entries is not returned twice.
        if (live.record) {
            const Owner owner = ownerOf(live.record->path);
            // Breadcrumbs naming no recording are removed, all but the live transcript key.
            if (owner == Owner::notARecording) {
                auto removing = removeKeys(
                    {PrefKeys::crashRecoveryAudio, PrefKeys::crashRecoveryDuration, PrefKeys::crashRecoveryStartedAt});
                co_await std::move(removing);
            } else if (owner == Owner::ours
                       && std::none_of(out.records.cbegin(), out.records.cend(),
                                       [&](const InterruptedRecording &r) { return r.path == live.record->path; }))
                out.records.append(*live.record);
        }
        co_return out;
    });
    co_return co_await std::move(reading);
}

QCoro::Task<void> RecordingNotifier::release(QString path)
{
    auto releasing = inOrder([path]() -> QCoro::Task<void> {
        const SecureRead live = co_await secureStorage().tryRead(PrefKeys::crashRecoveryAudio);
        // The live keys are cleared only when they name this path; parked entries with this path
        // go in any case.
        if (!live.failed && live.value == path)
            co_await clearBreadcrumbs();
        ParkedRead parked = co_await readParked();
        // removeIf returns how many entries it removed, so the list is stored only when this path
        // was in it.
        if (!parked.failed
            && parked.records.removeIf([&](const InterruptedRecording &r) { return r.path == path; }) > 0)
            co_await storeParked(parked.records);
    });
    co_await std::move(releasing);
}

} // namespace norvel
