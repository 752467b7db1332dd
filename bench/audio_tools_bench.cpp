// Silence trimming and WAV slicing of a one-hour 16 kHz mono recording, against a plain copy of the file.
#include "coro_test.h"
#include "fake_audio_platform.h"
#include "fake_audio_recorder.h"
#include "services/audio_segmenter.h"
#include "services/wav_writer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <sys/resource.h>

using namespace norvel;

namespace {
// Samples per second; with kSeconds the generated recording holds 16,000 × 3,600 = 57,600,000
// samples.
constexpr int kRate = 16000;
constexpr int kSeconds = 3600;

// Seven seconds of a voiced tone, then three of near silence, for the whole hour.
QByteArray meetingLikePcm()
{
    // Two bytes per 16-bit mono sample, so 57,600,000 × 2 = 115,200,000 bytes (about 110 MiB). The
    // size is computed in qsizetype, and the buffer starts zero-filled.
    QByteArray pcm(qsizetype(kRate) * kSeconds * 2, '\0');
    auto *s = reinterpret_cast<qint16 *>(pcm.data());
    for (qint64 i = 0; i < qint64(kRate) * kSeconds; ++i) {
        // The second a sample falls in decides the pattern. For example, sample 112,000 lies in
        // second 7, and 7 % 10 = 7 is not below 7, so it is quiet.
        const bool voiced = (i / kRate) % 10 < 7;
        // Voiced samples are a 180 Hz sine at amplitude 8000. Quiet ones are (i × 31) % 7 − 3,
        // which stays within −3..3 because i is never negative.
        s[i] = voiced ? qint16(8000 * std::sin(2 * M_PI * 180 * double(i) / kRate)) : qint16((i * 31) % 7 - 3);
    }
    return pcm;
}

double mbPerSecond(qint64 bytes, qint64 ns)
{
    // Bytes become MiB and nanoseconds become seconds. For example, 115,200,000 bytes in
    // 2,000,000,000 ns gives about 109.9 / 2 ≈ 54.9 MiB/s.
    return (double(bytes) / (1024.0 * 1024.0)) / (double(ns) / 1e9);
}

long peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // ru_maxrss is the peak resident size. On Linux it is counted in kilobytes, so dividing by
    // 1024 gives megabytes.
    return u.ru_maxrss / 1024;
}

qint64 plainCopy(const QString &from, const QString &to)
{
    QFile in(from), out(to);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    // Reads go through a 256 KiB buffer until read returns 0 at end of file or −1, and total adds
    // up what each write reports.
    QByteArray buf(262144, Qt::Uninitialized);
    qint64 n, total = 0;
    while ((n = in.read(buf.data(), buf.size())) > 0)
        total += out.write(buf.constData(), n);
    out.flush();
    return total;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    // Set before any service below is constructed, so the variable already points at the temporary
    // directory when they start.
    qputenv("NORVEL_HOME_OVERRIDE", home.path().toUtf8());
    const QString wav = home.filePath("recording_1.wav");
    // The arguments are 16 kHz, one channel and 16 bits per sample, matching the buffer layout
    // from meetingLikePcm.
    if (!WavWriter::writeFile(wav, kRate, 1, 16, meetingLikePcm())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(wav));
        return 1;
    }
    const qint64 size = QFileInfo(wav).size();
    std::printf("input: %d s of 16 kHz mono WAV, %.1f MB\n", kSeconds, size / 1048576.0);

    QElapsedTimer t;
    t.start();
    // This copy time is the baseline. The later lines divide it by their own time, so 200 ms of
    // copying against 400 ms of trimming prints 50%.
    plainCopy(wav, home.filePath("copy.wav"));
    const qint64 copyNs = t.nsecsElapsed();
    QFile::remove(home.filePath("copy.wav"));
    std::printf("plain copy:      %7.0f ms  %7.1f MB/s\n", copyNs / 1e6, mbPerSecond(size, copyNs));

    test::FakeAudioPlatform platform;
    AudioService audio(platform, std::make_unique<test::FakeAudioRecorder>());
    VadService vad;
    AudioSegmenter segmenter(audio, vad);

    t.restart();
    const VadTrimResult trimmed = test::runTask(segmenter.trimWavSilence(wav), 600000);
    const qint64 trimNs = t.nsecsElapsed();
    std::printf("trimSilence:     %7.0f ms  %7.1f MB/s  (%.1f%% of copy speed; %lld segments, %.0f s of speech)\n",
                trimNs / 1e6, mbPerSecond(size, trimNs), 100.0 * copyNs / trimNs,
                static_cast<long long>(trimmed.segments.size()), trimmed.speechSeconds);

    // The plan is computed before the clock restarts, so sliceNs covers the slicing alone.
    const ChunkPlan plan = segmenter.planChunks(kSeconds);
    t.restart();
    const QList<QString> chunks = test::runTask(segmenter.sliceToFiles(wav, plan, true), 600000);
    const qint64 sliceNs = t.nsecsElapsed();
    std::printf("segmentWav:      %7.0f ms  %7.1f MB/s  (%.1f%% of copy speed; %lld chunks)\n", sliceNs / 1e6,
                mbPerSecond(size, sliceNs), 100.0 * copyNs / sliceNs, static_cast<long long>(chunks.size()));
    std::printf("peak memory:     %ld MB\n", peakRssMb());
    for (const QString &c : chunks)
        QFile::remove(c);
    // Chunk files are removed one by one, and the trimmed file only when wasTrimmed is set.
    // QTemporaryDir deletes its directory on destruction.
    if (trimmed.wasTrimmed)
        QFile::remove(trimmed.audioPath);
    return 0;
}
