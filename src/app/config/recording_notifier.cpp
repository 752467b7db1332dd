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

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace norvel {

namespace {
// A stored path is only taken when it names one of our recordings.
std::optional<InterruptedRecording> ifRecording(InterruptedRecording recording)
{
    if (RecordingFile::isRecording(recording.path))
        return recording;
    if (QFileInfo::exists(recording.path))
        logLine(QString("[Recording] Ignoring a crash breadcrumb that is not a recording: ") + recording.path);
    return std::nullopt;
}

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
} // namespace

RecordingNotifier::RecordingNotifier(ProviderContainer &container) : m_container(container)
{
    m_ticker.setInterval(tickIntervalMs);
    // A coarse timer may fire early and skip the second whose breadcrumb is due.
    m_ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_ticker, &QTimer::timeout, this, [this] { tick(); });
    auto &audio = m_container.read(audioServiceProvider);
    m_interruptionSub = QObject::connect(&audio, &AudioService::interruption, this,
                                         [this](const AudioInterruption &e) { onInterruption(e); });
}

RecordingNotifier::~RecordingNotifier()
{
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
    auto notStarting = onScopeExit([this, alive] {
        if (alive && state().starting)
            setState(state().copyWith({.starting = false}));
    });
    std::optional<QString> failed;
    try {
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
            if (!audio.capturing())
                throw AudioInputException(QStringLiteral("No sound came from the audio input within %1 s")
                                              .arg(m_firstSamplesLimitMs / 1000.0));
            unawaited(markRecordingActive(audio.currentPath()));
            m_window = RecordingState::restingWave();
            m_sampleCounter = 0;
            m_lastPublished = RecordingState::restingBar;
            m_amplitudeSub
                = QObject::connect(&audio, &AudioService::amplitude, this, [this](double v) { onAmplitude(v); });
            m_writeFailedSub = QObject::connect(&audio, &AudioService::writeFailed, this,
                                                [this](const QString &reason) { onWriteFailed(reason); });
        }
    } catch (const std::exception &e) {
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
    started.audioSeconds.reset();
    setState(started);
}

int RecordingNotifier::elapsedNow() const
{
    if (!m_startedAtUs)
        return 0;
    const qint64 now = Clock::nowUs();
    qint64 paused = m_pausedTotalUs;
    if (m_pauseStartedAtUs)
        paused += now - *m_pauseStartedAtUs;
    const qint64 elapsed = (now - *m_startedAtUs) - paused;
    return elapsed < 0 ? 0 : int(elapsed / 1000000);
}

void RecordingNotifier::tick()
{
    if (!state().recording || state().paused)
        return;
    const int a = elapsedNow();
    if (a % 10 == 0)
        unawaited(secureStorage().write(PrefKeys::crashRecoveryDuration, QString::number(a)));
    if (a % 30 == 0 && !state().liveTranscript.isEmpty())
        unawaited(secureStorage().write(PrefKeys::crashRecoveryLiveTranscript, state().liveTranscript));
    if (a < m_autoStopLimit)
        setState(state().copyWith({.elapsedSeconds = a}));
    else
        setState(state().copyWith({.elapsedSeconds = a, .autoStopTriggered = true}));
}

void RecordingNotifier::onAmplitude(double v)
{
    ++m_sampleCounter;
    if (m_sampleCounter % 3 != 0)
        return;
    m_window.removeFirst();
    m_window.append(v);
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
    logLine(QStringLiteral("[RecordingNotifier] Audio interruption ended (shouldResume=")
            + (event.shouldResume ? "true" : "false") + ") — leaving paused for user");
}

QCoro::Task<void> RecordingNotifier::pauseRecording()
{
    if (!state().recording || state().paused)
        co_return;
    QPointer<NotifierBase> alive(this);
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

QCoro::Task<std::optional<QString>> RecordingNotifier::stop(bool keepBreadcrumbs)
{
    auto &audio = m_container.read(audioServiceProvider);
    // The audio's own length where the recorder counts it: the wall clock also runs while the input lags.
    const int seconds = audio.isRecording() && audio.recordedSeconds() ? int(*audio.recordedSeconds()) : elapsedNow();
    m_ticker.stop();
    cancelSessionSubscriptions();
    QPointer<NotifierBase> alive(this);
    if (!keepBreadcrumbs) {
        unawaited(clearCrashRecovery());
    } else {
        // Written before the stop, so the breadcrumbs are complete even if the program ends meanwhile.
        co_await secureStorage().write(PrefKeys::crashRecoveryDuration, QString::number(seconds));
        if (!alive)
            co_return std::nullopt;
    }
    if (m_container.read(transcriptionModeProvider).state() == TranscriptionMode::speechToText) {
        const QString text = co_await m_container.read(transcriptionServiceProvider).stopListening();
        if (alive)
            setState(state().copyWith(
                {.recording = false, .waveAmplitudes = RecordingState::restingWave(), .liveTranscript = text}));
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
    cancelSessionSubscriptions();
    unawaited(clearCrashRecovery());
    QPointer<NotifierBase> alive(this);
    if (m_container.read(transcriptionModeProvider).state() == TranscriptionMode::speechToText) {
        co_await m_container.read(transcriptionServiceProvider).stopListening();
    } else {
        const std::optional<QString> path = co_await m_container.read(audioServiceProvider).stopRecording();
        if (path)
            QFile::remove(*path); // a failure to delete is ignored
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
    setState(RecordingState{});
}

QCoro::Task<void> RecordingNotifier::markRecordingActive(std::optional<QString> path)
{
    if (!path)
        co_return;
    // The start before the path, so a path is never read with an earlier session's start.
    const QString startedAt = DateTime::nowWithOffset().toIsoStringWithOffset();
    co_await secureStorage().write(PrefKeys::crashRecoveryStartedAt, startedAt);
    co_await secureStorage().write(PrefKeys::crashRecoveryAudio, *path);
}

QCoro::Task<void> RecordingNotifier::clearCrashRecovery()
{
    co_await secureStorage().remove(PrefKeys::crashRecoveryAudio);
    co_await secureStorage().remove(PrefKeys::crashRecoveryDuration);
    co_await secureStorage().remove(PrefKeys::crashRecoveryLiveTranscript);
    co_await secureStorage().remove(PrefKeys::crashRecoveryStartedAt);
}

QCoro::Task<std::optional<InterruptedRecording>> RecordingNotifier::checkCrashRecovery()
{
    const std::optional<QString> path = co_await secureStorage().read(PrefKeys::crashRecoveryAudio);
    const std::optional<QString> duration = co_await secureStorage().read(PrefKeys::crashRecoveryDuration);
    const std::optional<QString> startedAt = co_await secureStorage().read(PrefKeys::crashRecoveryStartedAt);
    if (!path)
        co_return std::nullopt;
    co_await secureStorage().remove(PrefKeys::crashRecoveryAudio);
    co_await secureStorage().remove(PrefKeys::crashRecoveryDuration);
    co_await secureStorage().remove(PrefKeys::crashRecoveryStartedAt);
    bool ok = false;
    const int seconds = duration ? duration->toInt(&ok, 10) : 0;
    co_return ifRecording(
        {.path = *path, .seconds = ok ? seconds : 0, .startedAt = DateTime::parse(startedAt.value_or(QString()))});
}

QCoro::Task<void> RecordingNotifier::park(InterruptedRecording recording)
{
    const std::optional<QString> stored = co_await secureStorage().read(PrefKeys::crashRecoveryParked);
    QList<InterruptedRecording> parked = parkedFrom(stored.value_or(QString()));
    parked.removeIf([&](const InterruptedRecording &r) { return r.path == recording.path; });
    parked.append(recording);
    co_await secureStorage().write(PrefKeys::crashRecoveryParked, parkedText(parked));
}

QCoro::Task<QList<InterruptedRecording>> RecordingNotifier::takeCrashBreadcrumbs()
{
    QList<InterruptedRecording> found;
    const std::optional<QString> stored = co_await secureStorage().read(PrefKeys::crashRecoveryParked);
    if (stored) {
        co_await secureStorage().remove(PrefKeys::crashRecoveryParked);
        for (const InterruptedRecording &r : parkedFrom(*stored))
            if (const auto kept = ifRecording(r))
                found.append(*kept);
    }
    const std::optional<InterruptedRecording> last = co_await checkCrashRecovery();
    if (last && std::none_of(found.cbegin(), found.cend(), [&](const auto &r) { return r.path == last->path; }))
        found.append(*last);
    co_return found;
}

} // namespace norvel
