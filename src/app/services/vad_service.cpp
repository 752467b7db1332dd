/*
 * Trims silence out of 16-bit PCM WAV recordings. trimSilence checks that the file exists and
 * opens, then runs trimBlocking on a worker thread and awaits it. trimBlocking walks the chunks
 * with WavReader, reads the samples and asks detectSpeechSegments for speech ranges; when the
 * silent share reaches minSilenceToTrim, writeTrimmedWav writes a speech-only copy.
 * detectSpeechSegments scores each frame with frameLevel against speechThreshold, closes a segment
 * after hangoverFrames quiet frames and widens it by marginFrames on each side. A std::exception
 * inside trimBlocking ends in a passthrough result naming the original file.
 */
#include "services/vad_service.h"

#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "services/audio_exceptions.h"
#include "services/wav_reader.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace norvel {

namespace {
// Rounds to one digit after the point for log lines, so 12.345 is logged as "12.3".
QString oneDecimal(double v)
{
    return QString::number(v, 'f', 1);
}
} // namespace

QCoro::Task<VadTrimResult> VadService::trimSilence(QString wavPath) const
{
    // These two checks are what reach the caller as exceptions. The probe closes at the end of the
    // inner block, before the worker opens the file again.
    if (!QFileInfo::exists(wavPath))
        throw AudioFileException(("VAD: file not found: " + wavPath).toStdString());
    {
        QFile probe(wavPath);
        if (!probe.open(QIODevice::ReadOnly))
            throw AudioFileException(("Cannot open " + wavPath + ": " + probe.errorString()).toStdString());
    }
    // Reading and scanning an hour of audio takes a while; keep it off the interface's thread.
    QFuture<VadTrimResult> work = QtConcurrent::run(&VadService::trimBlocking, wavPath);
    // The coroutine suspends until the worker finishes. trimBlocking turns std::exception into a
    // passthrough, so the awaited value is the usual outcome.
    co_return co_await work;
}

VadTrimResult VadService::trimBlocking(const QString &wavPath)
{
    try {
        QFile f(wavPath);
        if (!f.open(QIODevice::ReadOnly))
            throw AudioFileException(f.errorString().toStdString());
        const WavLayout w = WavReader::walk(f);
        // walk leaves isRiffWave false and the format fields at 0 for a wrong head; the checks
        // below turn these cases into passthroughs rather than errors.
        if (!w.isRiffWave) {
            logLine("[VadService] Not a RIFF/WAVE file, passthrough: " + wavPath);
            return VadTrimResult::passthrough(wavPath, 0);
        }
        const qint64 available = w.dataAvailable();
        if (!w.hasAudio() || available <= 0 || w.channels < 1) {
            logLine("[VadService] Malformed WAV, passthrough: " + wavPath);
            return VadTrimResult::passthrough(wavPath, 0);
        }
        // Only 16-bit samples are scanned. Other depths pass through with a duration taken from
        // the header: 24-bit stereo at 48000 Hz gives 288000 bytes per second, while depths below
        // 8 bits give 0 and a duration of 0.
        if (w.bitsPerSample != 16) {
            logLine(QString("[VadService] Unsupported bitsPerSample=%1, passthrough").arg(w.bitsPerSample));
            const qint64 bytesPerSec = qint64(w.sampleRate) * w.channels * (w.bitsPerSample / 8);
            return VadTrimResult::passthrough(wavPath, bytesPerSec > 0 ? double(available) / double(bytesPerSec) : 0.0);
        }
        if (!f.seek(w.dataStart))
            throw AudioFileException(f.errorString().toStdString());
        const QByteArray pcm = f.read(available);
        if (pcm.size() != available)
            throw AudioFileException(("short read: " + f.errorString()).toStdString());
        f.close();

        // For example, 16000 Hz mono gives 32000 bytes per second.
        const qint64 bytesPerSecond = qint64(w.sampleRate) * w.channels * 2; // a wild header must not overflow
        const double duration = double(pcm.size()) / bytesPerSecond;
        const QList<SpeechSegment> segments = detectSpeechSegments(w.channels, pcm, w.sampleRate, duration);
        double speech = 0;
        for (const auto &s : segments)
            speech += s.endSec - s.startSec;
        // This is the share of the recording without speech. 60 s with 45 s of speech gives 0.25
        // and a trimmed copy; 57 s of speech gives 0.05 and a passthrough.
        const double silence = (duration - speech) / duration;
        if (silence < minSilenceToTrim) {
            logLine("[VadService] Negligible silence (" + oneDecimal(silence * 100) + "%), passthrough");
            return VadTrimResult::passthrough(wavPath, duration);
        }
        // remove() is case-sensitive, so "a.WAV" keeps its suffix in the output name.
        const QString baseName = QFileInfo(wavPath).fileName().remove(QString(".wav"));
        // The frame size passed is channels × 2 bytes, so every cut falls on a whole sample frame.
        const QString out = writeTrimmedWav(baseName, w.channels * 2, bytesPerSecond, w, segments, pcm);
        logLine("[VadService] Trimmed " + oneDecimal(duration) + "s → " + oneDecimal(speech) + "s (-"
                + oneDecimal(silence * 100) + "%), " + QString::number(segments.size()) + " speech segments");
        // Segments stay on the untrimmed timeline, which trimmedTimeToOriginal needs in order to
        // map trimmed times back.
        return VadTrimResult{out, segments, speech, true};
    } catch (const std::exception &e) {
        logLine("[VadService] Error: " + QString::fromUtf8(e.what()) + "\n");
        return VadTrimResult::passthrough(wavPath, 0);
    }
}

// Decodes each sample to -1..1 and averages the squares. count is the number of samples over all
// channels, so 2 × count bytes must be readable. A frame of zeros returns 0 before any root is
// tried.
double VadService::frameLevel(const char *samples, int count)
{
    if (count <= 0)
        return 0;
    const auto *b = reinterpret_cast<const uchar *>(samples);
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        // The low byte comes first, and the 16-bit pattern is read as signed: bytes 0x00 0x80 give
        // -32768, which becomes -1.0.
        const double v = double(qint16(quint16(b[2 * i] | (b[2 * i + 1] << 8)))) / 32768.0;
        sum += v * v;
    }
    const double m = sum / count;
    if (m <= 0)
        return 0;
    // Eight Newton steps from m/2, as tuned: for quiet frames this stays above the true root.
    double x = m / 2;
    // For example, m = 0.0001 (true root 0.01) ends near 0.0117, above speechThreshold.
    for (int k = 0; k < 8; ++k)
        x = (x + m / x) * 0.5;
    return x;
}

QList<SpeechSegment> VadService::detectSpeechSegments(int channels, const QByteArray &pcm, int sampleRate,
                                                      double durationSeconds)
{
    // The result is the sample rate × 30 ms, rounded half away from zero: 16000 Hz gives 480, and
    // 22050 Hz gives 661.5, which rounds to 662.
    const int samplesPerFrame = int(std::lround(sampleRate / (1000.0 / frameMs)));
    const qint64 frameBytes = qint64(channels) * samplesPerFrame * 2;
    // Bytes short of a whole frame at the end are not scanned. With no whole frame at all, the
    // entire duration is returned as one segment.
    const qint64 frames = frameBytes > 0 ? pcm.size() / frameBytes : 0;
    if (frames == 0)
        return {SpeechSegment{0, durationSeconds}};
    // A frame's true length: at rates not divisible into whole 30 ms frames the nominal length would put
    // the last segments past the end of the audio.
    const double frameSec = double(samplesPerFrame) / sampleRate;

    QList<SpeechSegment> raw;
    // open is the first frame of the current segment, or -1 when none is open. silent counts quiet
    // frames since the last speech frame.
    qint64 open = -1;
    int silent = 0;
    const char *data = pcm.constData();
    for (qint64 i = 0; i < frames; ++i) {
        const bool speech = frameLevel(data + i * frameBytes, channels * samplesPerFrame) >= speechThreshold;
        if (speech) {
            if (open < 0)
                open = std::clamp<qint64>(i - marginFrames, 0, frames);
            silent = 0;
        } else {
            ++silent;
            if (open >= 0 && silent >= hangoverFrames) {
                // For example, with last speech at frame 100, closure comes at i = 127 with silent
                // = 27, giving end = 107.
                const qint64 end = std::clamp<qint64>(i - silent + marginFrames, 0, frames);
                if (open < end)
                    raw.append(SpeechSegment{open * frameSec, end * frameSec});
                open = -1;
                silent = 0;
            }
        }
    }
    // A segment still open at the end runs to the end of the audio, including the unscanned
    // trailing bytes.
    if (open >= 0)
        raw.append(SpeechSegment{std::min(open * frameSec, durationSeconds), durationSeconds});

    QList<SpeechSegment> merged;
    for (const auto &s : raw) {
        // A segment starting at or before the previous one's end is joined to it.
        if (!merged.isEmpty() && s.startSec <= merged.last().endSec)
            merged.last().endSec = std::max(merged.last().endSec, s.endSec);
        else
            merged.append(s);
    }
    // When no frame reaches the threshold, the whole recording counts as speech. That gives a
    // silence of 0, which trimBlocking turns into a passthrough.
    if (merged.isEmpty())
        return {SpeechSegment{0, durationSeconds}};
    return merged;
}

QString VadService::writeTrimmedWav(const QString &baseName, int frameBytes, qint64 bytesPerSecond,
                                    const WavLayout &layout, const QList<SpeechSegment> &segments,
                                    const QByteArray &pcm)
{
    const qint64 len = pcm.size();
    auto offsetOf = [&](double sec, qint64 lo) {
        // Seconds become bytes, rounded, then floored to a whole frame: 1.5 s at 32000 bytes per
        // second with 2-byte frames gives 48000. Ends beyond the data are clamped to len.
        const double raw = std::clamp(sec * bytesPerSecond, -1.0, double(len) + frameBytes);
        const qint64 aligned = (qint64(std::llround(raw)) / frameBytes) * frameBytes;
        return std::clamp(aligned, lo, len);
    };
    QList<std::pair<qint64, qint64>> kept;
    qint64 total = 0;
    for (const auto &s : segments) {
        const qint64 from = offsetOf(s.startSec, 0);
        // The end is clamped to at least the start, so an empty or reversed range gives to == from
        // and is skipped.
        const qint64 to = offsetOf(s.endSec, from);
        if (to > from) {
            kept.append({from, to});
            total += to - from;
        }
    }
    // If no range is left, the whole data part is copied, so the output always holds samples after
    // its header.
    if (kept.isEmpty()) {
        kept.append({0, len});
        total = len;
    }
    const QString out = AppPaths::tempDir() + "/" + baseName + "_vad_" + QString::number(Clock::nowMs()) + ".wav";
    QFile f(out);
    // NewOnly makes this fail when a file of that name already exists, such as two trims of one
    // name at the same Clock::nowMs() value.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw AudioFileException(("Cannot create " + out + ": " + f.errorString()).toStdString());
    // The data size is capped to what the header's 32-bit field can hold.
    const QByteArray header = layout.headerFor(quint32(std::min<qint64>(total, 0xFFFFFFFFLL)));
    bool ok = f.write(header) == header.size();
    for (const auto &[from, to] : kept) {
        if (!ok)
            break;
        ok = f.write(pcm.constData() + from, to - from) == to - from;
    }
    // Flush runs even after a failed write, and errorString is read before close. Any failure
    // removes the partial file before the throw.
    ok = f.flush() && ok;
    const QString reason = f.errorString();
    f.close();
    if (!ok) {
        QFile::remove(out);
        throw AudioFileException(("Writing " + out + " failed: " + reason).toStdString());
    }
    return out;
}

} // namespace norvel
