// Silence trimming and WAV slicing on any file. The input is one byte n (taken modulo 5), n chunk ranges of
// two little-endian floats each (start and end in seconds; any value, infinities and NaN included), then
// the file. Neither may crash; a trimmed file and every chunk must be a WAV of the source's format whose
// header declares the samples that follow it, and speech segments must be in order.
#include "core/utils/platform_channels.h"
#include "fuzz_support.h"
#include "services/audio_platform.h"
#include "services/audio_service.h"
#include "services/chunk_plan.h"
#include "services/vad_service.h"
#include "services/wav_reader.h"

#include <QCoro/QCoroTask>
#include <QFile>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

using namespace norvel;

namespace {

// The file is a WAV whose declared data is what follows its header; a chunk of a source that ends
// before its declared data may hold less than it declares.
void checkCutFile(const QString &path, const WavLayout &source, bool exact, const char *what)
{
    bool ok = false;
    const WavLayout w = WavReader::walkFile(path, &ok);
    if (!ok || !w.isRiffWave || w.dataStart <= 0)
        fuzz::fault(what, "not a WAV");
    if (exact ? w.dataStart + w.dataSize != w.fileSize : w.dataStart + w.dataSize < w.fileSize)
        fuzz::fault(what,
                    QByteArray("declares ") + QByteArray::number(w.dataSize) + " bytes of "
                        + QByteArray::number(w.fileSize - w.dataStart));
    if (w.channels != source.channels || w.sampleRate != source.sampleRate || w.bitsPerSample != source.bitsPerSample)
        fuzz::fault(what, "another format than its source");
    QFile::remove(path);
}

float floatAt(const char *p)
{
    const quint32 u = WavReader::u32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// No native code: the WAV slicing under test never asks it, and a conversion fails as on a host without one.
class NoNativeAudio : public AudioPlatform
{
public:
    QCoro::Task<bool> convertWavToM4a(QString, QString) override
    {
        throw MissingPluginException(QString::fromLatin1(channels::audioConvert), QStringLiteral("convertWavToM4a"));
    }
    QCoro::Task<bool> segmentM4a(QString, QString, double, double) override
    {
        throw MissingPluginException(QString::fromLatin1(channels::audioConvert), QStringLiteral("segmentM4a"));
    }
    void setInterruptionListener(InterruptionListener) override { }
};

// The task's result, or none when it throws (QCoro::waitFor would wait for ever on a task that throws).
template<class T>
std::optional<T> settle(QCoro::Task<T> task)
{
    std::optional<T> out;
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            out = co_await std::move(task);
        } catch (const std::runtime_error &) { }
    }());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static NoNativeAudio platform;
    static AudioService audio(platform);
    static const VadService vad;
    const char *p = reinterpret_cast<const char *>(data);
    if (size < 1)
        return 0;
    const size_t n = size_t(uchar(p[0]) % 5);
    if (size < 1 + 8 * n)
        return 0;
    QList<AudioChunkRange> ranges;
    for (size_t i = 0; i < n; ++i)
        ranges.append({floatAt(p + 1 + 8 * i), floatAt(p + 5 + 8 * i)});
    const QByteArray file(p + 1 + 8 * n, qsizetype(size - 1 - 8 * n));
    const QString path = fuzz::writeFile(QStringLiteral("recording.wav"), file);
    const WavLayout source = WavReader::walkFile(path);

    const auto result = settle(vad.trimSilence(path));
    if (!result)
        fuzz::fault("trimming threw for a file that exists");
    const VadTrimResult &trimmed = *result;
    double last = 0;
    for (const SpeechSegment &s : trimmed.segments) {
        if (!(s.startSec >= last && s.endSec >= s.startSec))
            fuzz::fault("speech segments out of order", s.toString().toUtf8());
        last = s.endSec;
    }
    if (!std::isfinite(trimmed.speechSeconds) || trimmed.speechSeconds < 0)
        fuzz::fault("speech length that is no length");
    if (trimmed.wasTrimmed)
        checkCutFile(trimmed.audioPath, source, true, "the trimmed file");
    else if (trimmed.audioPath != path)
        fuzz::fault("an untrimmed result names another file");

    // Refusing a file that is no WAV is the documented answer.
    if (const auto chunks = settle(audio.segmentWav(path, ranges))) {
        for (const QString &chunk : *chunks)
            checkCutFile(chunk, source, false, "a chunk");
    }
    return 0;
}
