/*
 * Records from the microphone through an AudioRecorder, and cuts, converts and cleans up finished
 * audio files. m_isRecording and m_isPaused guard start, stop, pause and resume, and they gate the
 * amplitude, writeFailed and captureStarted signals passed on from the recorder. Those
 * subscriptions are made after a successful start and dropped at stop. WAV slicing runs on a
 * QtConcurrent worker and brings errors back through SliceOutcome. M4A slicing and WAV-to-M4A
 * conversion go to the AudioPlatform through callWithin, which puts a time limit on each call.
 */
#include "services/audio_service.h"

#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "core/utils/scope_guard.h"
#include "core/utils/unawaited.h"
#include "services/audio_exceptions.h"
#include "services/qt_audio_recorder.h"
#include "services/wav_reader.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace norvel {

namespace {
// Copy buffer size for WAV slicing: 256 KiB per read and write.
constexpr qint64 kCopyPiece = 262144;

AudioFileException error(const QString &message)
{
    return AudioFileException(message);
}

// Failures to remove a file are ignored.
void removeAll(const QList<QString> &paths)
{
    for (const QString &p : paths)
        QFile::remove(p);
}
} // namespace

// Lets a platform call be awaited with a time limit.
class PlatformCall : public QObject
{
    Q_OBJECT
public:
    // The work's answer; meaningful only once done is set and error is empty.
    bool value = false;
    std::exception_ptr error;
    // Set before finished is emitted, so a caller that checks it right after starting the work
    // knows whether it still has to wait.
    bool done = false;
    // Set by callWithin when its wait timed out; run then deletes output once the work finally
    // ends.
    bool late = false;
    // A file the call writes: removed when the call ends after its caller gave up on it.
    QString output;

    // Holds the call by shared_ptr so the object outlives a caller that gave up waiting. The
    // work's answer or exception is stored rather than propagated, and finished is emitted last in
    // every case.
    static QCoro::Task<void> run(std::shared_ptr<PlatformCall> call, QCoro::Task<bool> work)
    {
        try {
            auto running = std::move(work);
            call->value = co_await std::move(running);
        } catch (...) {
            call->error = std::current_exception();
        }
        call->done = true;
        if (call->late && !call->output.isEmpty())
            QFile::remove(call->output);
        Q_EMIT call->finished(true);
    }

Q_SIGNALS:
    void finished(bool);
};

namespace {
// `what` names the call in the time-out message.
[[nodiscard]] QCoro::Task<bool> callWithin(QCoro::Task<bool> work, QString what, std::chrono::milliseconds limit,
                                           QString output)
{
    auto call = std::make_shared<PlatformCall>();
    call->output = output;
    // When the work finishes without suspending, done is already true here, so the code does not
    // wait for a signal that has already been emitted.
    unawaited(PlatformCall::run(call, std::move(work)));
    if (!call->done) {
        // With a time limit, qCoro yields an empty optional when the signal does not arrive in
        // time.
        const auto finished = co_await qCoro(call.get(), &PlatformCall::finished, limit);
        if (!finished) {
            // The work keeps running after the caller gives up; marking it late lets run remove
            // the file it writes.
            call->late = true;
            // Integer division truncates: a 90000 ms limit reads as 90 s.
            throw error(QString("TimeoutException: %1 did not answer within %2 s").arg(what).arg(limit.count() / 1000));
        }
    }
    if (call->error)
        std::rethrow_exception(call->error);
    co_return call->value;
}

// The blocking part of WAV slicing; runs on a worker so the interface stays responsive.
QList<QString> sliceWavBlocking(const QString &path, const QList<AudioChunkRange> &ranges)
{
    if (!QFileInfo::exists(path))
        throw error("WAV not found: " + path);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw error("Cannot open WAV: " + path + ": " + in.errorString());
    // The layout found in the source file supplies the sample format, data offset and data size
    // used below.
    const WavLayout w = WavReader::walk(in);
    if (!w.isRiffWave)
        throw WavFormatException(("Not a RIFF/WAVE file: " + path).toStdString());
    if (!w.hasAudio())
        throw WavFormatException(QString("Malformed WAV (sr=%1, dataStart=%2, dataSize=%3)")
                                     .arg(w.sampleRate)
                                     .arg(w.dataStart)
                                     .arg(w.dataSize)
                                     .toStdString());
    const qint64 blockAlign = w.blockAlign();
    if (blockAlign < 1)
        throw WavFormatException(QString("Invalid blockAlign=%1").arg(blockAlign).toStdString());
    // Example: 16 kHz mono 16-bit data has blockAlign 2, so 32000 bytes per second.
    const double bytesPerSecond = double(blockAlign) * w.sampleRate;
    const qint64 dataSize = w.dataSize;
    // Seconds become a byte offset inside the data chunk: rounded to a byte, truncated down to a
    // whole frame, then kept within lo..dataSize. Non-finite seconds map to 0. Example with 32000
    // bytes/s: 1.5 s gives 48000, which is already aligned, and 0.00003 s gives 0.96, then 1, then
    // 0. The first clamp keeps the value small enough for llround before it is aligned.
    auto offsetOf = [&](double sec, qint64 lo) {
        const double raw = std::isfinite(sec) ? bytesPerSecond * sec : 0.0;
        const double clampedRaw = std::clamp(raw, -1.0, double(dataSize) + blockAlign);
        const qint64 aligned = (qint64(std::llround(clampedRaw)) / blockAlign) * blockAlign;
        return std::clamp(aligned, lo, dataSize);
    };

    const QString dir = AppPaths::tempDir();
    const qint64 ms = Clock::nowMs();
    QList<QString> made;
    QByteArray buf(kCopyPiece, Qt::Uninitialized);
    for (int i = 0; i < ranges.size(); ++i) {
        const qint64 start = offsetOf(ranges[i].startSec, 0);
        // Using start as the lower bound means end is never before start.
        const qint64 end = offsetOf(ranges[i].endSec, start);
        const qint64 length = end - start;
        // A range that rounds to no whole frame produces no file, so the result can hold fewer
        // files than there are ranges.
        if (length < 1) {
            logLine(QString("[AudioService] segmentWav: chunk %1 empty (start=%2 end=%3), skipping")
                        .arg(i)
                        .arg(start)
                        .arg(end));
            continue;
        }
        // Every chunk of one call shares a timestamp and differs by index. NewOnly makes creation
        // fail rather than overwrite an existing file.
        const QString out = dir + QString("/wav_chunk_%1_%2.wav").arg(ms).arg(i);
        QFile f(out);
        bool created = false;
        // This guard runs on every throw below. It closes and deletes the chunk in progress and
        // every chunk finished earlier in this call.
        auto discard = onScopeExit([&] {
            if (f.isOpen()) {
                f.flush();
                f.close();
            }
            if (created)
                QFile::remove(out);
            // The caller never learns the names of chunks made so far; they go with the error.
            removeAll(made);
        });
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw error("Cannot create " + out + ": " + f.errorString());
        created = true;
        // Each chunk gets a header built from the source's layout, with its own data length.
        const QByteArray header = w.headerFor(quint32(length));
        if (f.write(header) != header.size())
            throw error("Writing " + out + " failed: " + f.errorString());
        // The offset is relative to the data chunk, so the source's own header is never copied.
        if (!in.seek(w.dataStart + start))
            throw error("Reading " + path + " failed: " + in.errorString());
        qint64 left = length;
        while (left > 0) {
            const qint64 n = in.read(buf.data(), std::min(left, kCopyPiece));
            if (n <= 0)
                break; // the file ends before its declared data size
            if (f.write(buf.constData(), n) != n)
                throw error("Writing " + out + " failed: " + f.errorString());
            left -= n;
        }
        if (!f.flush())
            throw error("Writing " + out + " failed: " + f.errorString());
        f.close();
        // Only a fully flushed chunk is kept. Adding it to made afterwards lets a later failure
        // remove it too.
        discard.dismiss();
        made.append(out);
    }
    logLine(QString("[AudioService] segmentWav: produced %1 chunks from %2").arg(made.size()).arg(path));
    return made;
}

// Carries the worker's result or exception back as a value; segmentWav rethrows the exception on
// the awaiting side.
struct SliceOutcome
{
    QList<QString> files;
    std::exception_ptr error;
};

SliceOutcome sliceWavOutcome(const QString &path, const QList<AudioChunkRange> &ranges)
{
    SliceOutcome o;
    try {
        o.files = sliceWavBlocking(path, ranges);
    } catch (...) {
        o.error = std::current_exception();
    }
    return o;
}
} // namespace

// A null recorder means the QtAudioRecorder is used. The QPointer lets an interruption reaching
// the listener after the service is gone be dropped.
AudioService::AudioService(AudioPlatform &platform, std::unique_ptr<AudioRecorder> recorder, QObject *parent)
    : QObject(parent),
      m_platform(platform),
      m_recorder(recorder ? std::move(recorder) : std::make_unique<QtAudioRecorder>())
{
    QPointer<AudioService> self(this);
    m_platform.setInterruptionListener([self](const AudioInterruption &event) {
        if (self)
            Q_EMIT self->interruption(event);
    });
}

// The platform listener and the recorder subscriptions are cleared before the recorder is
// destroyed, so no signal from its shutdown reaches this object.
AudioService::~AudioService()
{
    m_platform.setInterruptionListener({});
    disconnect(m_amplitudeSub);
    disconnect(m_writeFailedSub);
    disconnect(m_captureSub);
    // Finishing the recorder closes the file properly (sizes written, M4A trailer).
    m_recorder.reset();
}

// Maps -60..0 dBFS linearly onto 4..48. For example, -30 dBFS gives 0.5 * 44 + 4 = 26; anything
// below -60 gives 4 and anything above 0 gives 48.
double AudioService::barHeightForDbfs(double dbfs)
{
    return std::clamp((dbfs + 60.0) / 60.0, 0.0, 1.0) * 44.0 + 4.0;
}

// The suffix check is case-sensitive: "a.wav" gives "a.m4a", but "a.WAV" gives "a.WAV.m4a".
QString AudioService::m4aPathFor(const QString &wavPath)
{
    if (wavPath.endsWith(QLatin1String(".wav")))
        return wavPath.chopped(4) + QString(".m4a");
    return wavPath + QString(".m4a");
}

QCoro::Task<bool> AudioService::hasPermission()
{
    const bool granted = co_await m_recorder->hasPermission();
    logLine(QString("[AudioService] hasPermission: ") + (granted ? "true" : "false"));
    co_return granted;
}

// A call made while already recording does nothing. If the recorder's start throws, the exception
// propagates and both flags stay unchanged, while m_currentPath already names the new path.
QCoro::Task<void> AudioService::startRecording(bool wav)
{
    if (m_isRecording) {
        logLine(QString("[AudioService] Already recording, skipping"));
        co_return;
    }
    const QString dir = AppPaths::documentsDir();
    const QString path = dir + QString("/recording_%1").arg(Clock::nowMs()) + (wav ? ".wav" : ".m4a");
    m_currentPath = path;
    logLine((wav ? QString("[AudioService] Recording WAV to: ") : QString("[AudioService] Recording M4A to: ")) + path);
    QPointer<AudioService> self(this);
    // Named before the co_await: GCC 12 mishandles ?: temporaries inside one followed by an early co_return.
    const RecorderConfig config = wav ? RecorderConfig::wav() : RecorderConfig::m4a();
    co_await m_recorder->start(config, path);
    // The service may have been destroyed while the recorder started; touching members after that
    // is not allowed.
    if (!self)
        co_return;
    m_isRecording = true;
    m_isPaused = false;
    logLine(QString("[AudioService] Recording started"));
    // Each old connection is dropped before a new one is made, so repeated starts never deliver an
    // event twice.
    disconnect(m_amplitudeSub);
    m_amplitudeSub = connect(m_recorder.get(), &AudioRecorder::amplitude, this, &AudioService::onRecorderAmplitude);
    disconnect(m_writeFailedSub);
    // The m_isRecording check drops events that were queued before stopRecording cleared the flag.
    m_writeFailedSub = connect(m_recorder.get(), &AudioRecorder::writeFailed, this, [this](const QString &reason) {
        if (m_isRecording)
            Q_EMIT writeFailed(reason);
    });
    disconnect(m_captureSub);
    m_captureSub = connect(m_recorder.get(), &AudioRecorder::captureStarted, this, [this] {
        if (m_isRecording)
            Q_EMIT captureStarted();
    });
}

// Levels are passed on only while recording and not paused, converted to bar heights.
void AudioService::onRecorderAmplitude(double dbfs)
{
    if (m_isRecording && !m_isPaused)
        Q_EMIT amplitude(barHeightForDbfs(dbfs));
}

// When not recording, answers the last known path (possibly none) without touching the recorder.
// Flags and subscriptions are cleared before awaiting the recorder, so events during stop are not
// forwarded. When the recorder gives no path or a path to a missing file, the path chosen at start
// is returned instead.
QCoro::Task<std::optional<QString>> AudioService::stopRecording()
{
    if (!m_isRecording) {
        logLine("[AudioService] stopRecording called but not recording");
        co_return m_currentPath;
    }
    m_isRecording = false;
    m_isPaused = false;
    disconnect(m_amplitudeSub);
    disconnect(m_writeFailedSub);
    disconnect(m_captureSub);
    QPointer<AudioService> self(this);
    const std::optional<QString> path = co_await m_recorder->stop();
    // After destruction only the recorder's own answer can be returned, since the members are
    // gone.
    if (!self)
        co_return path;
    logLine("[AudioService] Recorder stopped, path: " + path.value_or(QString("null")));
    if (path && QFileInfo::exists(*path)) {
        logLine(QString("[AudioService] File exists, size: %1 bytes").arg(QFileInfo(*path).size()));
        m_currentPath = path;
        co_return path;
    }
    logLine("[AudioService] File not found, returning _currentPath: " + m_currentPath.value_or(QString("null")));
    co_return m_currentPath;
}

// Does nothing unless recording and not yet paused. The flag is set only after the recorder
// succeeded, so a pause that throws leaves the state unchanged.
QCoro::Task<void> AudioService::pauseRecording()
{
    if (!m_isRecording || m_isPaused)
        co_return;
    QPointer<AudioService> self(this);
    co_await m_recorder->pause();
    if (!self)
        co_return;
    m_isPaused = true;
    logLine(QString("[AudioService] Recording paused"));
}

// Does nothing unless recording and paused; m_isPaused is cleared only after the recorder resumed.
QCoro::Task<void> AudioService::resumeRecording()
{
    if (!m_isRecording || !m_isPaused)
        co_return;
    QPointer<AudioService> self(this);
    co_await m_recorder->resume();
    if (!self)
        co_return;
    m_isPaused = false;
    logLine(QString("[AudioService] Recording resumed"));
}

QCoro::Task<void> AudioService::dispose()
{
    if (m_isRecording)
        co_await stopRecording();
    disconnect(m_amplitudeSub);
}

// A path not ending in ".wav" is returned as it is. The platform gets 90 s; on time-out callWithin
// throws, the catch answers the WAV path, and PlatformCall::run removes the late M4A once it
// finishes. Success needs both a true answer and an existing M4A file.
QCoro::Task<QString> AudioService::convertWavToM4a(QString wavPath, bool keepWav)
{
    if (!wavPath.endsWith(QLatin1String(".wav")))
        co_return wavPath;
    const QString m4aPath = m4aPathFor(wavPath);
    logLine("[AudioService] Converting WAV → M4A: " + wavPath);
    try {
        auto work = m_platform.convertWavToM4a(wavPath, m4aPath);
        const bool wrote = co_await callWithin(std::move(work), QStringLiteral("convertWavToM4a"),
                                               std::chrono::seconds(90), m4aPath);
        if (wrote && QFileInfo::exists(m4aPath)) {
            const qint64 wavBytes = QFileInfo(wavPath).size();
            const qint64 m4aBytes = QFileInfo(m4aPath).size();
            // Example: a 1000 KB WAV becoming a 250 KB M4A logs a 75% reduction; an empty WAV logs
            // 0 instead of dividing by zero.
            const double reduction = wavBytes > 0 ? (1.0 - double(m4aBytes) / double(wavBytes)) * 100.0 : 0.0;
            logLine(QString("[AudioService] Converted: %1KB → %2KB (%3% reduction)")
                        .arg(std::llround(wavBytes / 1024.0))
                        .arg(std::llround(m4aBytes / 1024.0))
                        .arg(std::llround(reduction)));
            if (keepWav)
                co_return m4aPath;
            // A failed delete is caught below, so the caller gets the WAV path while the M4A file
            // remains.
            if (!QFile::remove(wavPath))
                throw error("Cannot delete " + wavPath);
            logLine(QString("[AudioService] Deleted original WAV"));
            co_return m4aPath;
        }
        co_return wavPath;
    } catch (const std::exception &e) {
        logLine("[AudioService] WAV→M4A conversion failed: " + QString::fromUtf8(e.what()));
        co_return wavPath;
    }
}

// Cuts one chunk at a time, each with a 60 s limit. A chunk the platform reports as not written is
// skipped, so the result can be shorter than ranges. An error or time-out removes every chunk made
// so far and propagates.
QCoro::Task<QList<QString>> AudioService::segmentM4a(QString path, QList<AudioChunkRange> ranges)
{
    if (!QFileInfo::exists(path))
        throw error("M4A not found: " + path);
    const QString dir = AppPaths::tempDir();
    const qint64 ms = Clock::nowMs();
    QList<QString> made;
    for (int i = 0; i < ranges.size(); ++i) {
        const QString out = dir + QString("/m4a_chunk_%1_%2.m4a").arg(ms).arg(i);
        // The caller never learns the names of chunks made so far; they go with the error.
        auto discard = onScopeExit([&made, &out] {
            removeAll(made);
            QFile::remove(out);
        });
        auto work = m_platform.segmentM4a(path, out, ranges[i].startSec, ranges[i].endSec);
        const bool wrote
            = co_await callWithin(std::move(work), QStringLiteral("segmentM4a"), std::chrono::seconds(60), out);
        // Reached only when the await returned normally; from here a failed chunk is handled by
        // skipping it, not by the guard.
        discard.dismiss();
        if (wrote && QFileInfo::exists(out))
            made.append(out);
        else {
            QFile::remove(out); // whatever a failed chunk left behind in our folder
            logLine(QString("[AudioService] segmentM4a: chunk %1 failed, skipping").arg(i));
        }
    }
    logLine(QString("[AudioService] segmentM4a: produced %1/%2 chunks from %3")
                .arg(made.size())
                .arg(ranges.size())
                .arg(path));
    co_return made;
}

// Matches the bare file name against the pattern, ignores symbolic links, and keeps anything
// modified within maxAgeMs. Example with the 24 h default: a chunk last written 25 h ago is
// removed, one written 23 h ago stays. Files that cannot be removed are not counted.
int AudioService::removeStaleTemporaryFiles(qint64 maxAgeMs)
{
    // Only names we give: wav_chunk_*, m4a_chunk_*, <recording>_vad_<ms>.wav.
    static const QRegularExpression ours(QStringLiteral("^((wav|m4a)_chunk_\\d+_\\d+\\.(wav|m4a)|.+_vad_\\d+\\.wav)$"));
    const QDir dir(AppPaths::tempDir());
    const qint64 now = Clock::nowMs();
    int removed = 0;
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (!ours.match(fi.fileName()).hasMatch())
            continue;
        if (now - fi.lastModified().toMSecsSinceEpoch() < maxAgeMs)
            continue;
        if (QFile::remove(fi.absoluteFilePath()))
            ++removed;
    }
    if (removed > 0)
        logLine(QString("[AudioService] Removed %1 stale temporary audio file(s)").arg(removed));
    return removed;
}

// Compares each file's canonical folder with the temporary folder's canonical path, so paths
// written through a link still match. A file that no longer exists has an empty canonical path and
// is skipped. keep is compared as the exact string.
void AudioService::discardLateFiles(const QList<QString> &files, const QString &keep)
{
    const QString tmp = QFileInfo(AppPaths::tempDir()).canonicalFilePath();
    for (const QString &f : files) {
        const QFileInfo fi(f);
        if (f == keep || fi.canonicalPath() != tmp)
            continue;
        if (QFile::remove(f))
            logLine("[AudioService] Removed late temporary file: " + fi.fileName());
    }
}

// Runs the blocking slice on the global thread pool and awaits its future; an exception from the
// worker is rethrown here, in the coroutine.
QCoro::Task<QList<QString>> AudioService::segmentWav(QString path, QList<AudioChunkRange> ranges)
{
    QFuture<SliceOutcome> work = QtConcurrent::run(&sliceWavOutcome, path, ranges);
    const SliceOutcome outcome = co_await work;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.files;
}

} // namespace norvel

#include "audio_service.moc"
