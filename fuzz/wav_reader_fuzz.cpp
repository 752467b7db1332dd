// The RIFF walk and the WAV reader on any bytes. The walk stays inside the file, a header made for a new
// data size walks back to the same layout with that size, and decoded integer samples lie in -1..1.
#include "fuzz_support.h"
#include "services/wav_reader.h"

#include <QBuffer>

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace norvel;

namespace {

WavLayout walkBytes(const QByteArray &bytes)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    return WavReader::walk(buf);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const WavLayout w = walkBytes(bytes);
    if (w.fileSize != bytes.size())
        fuzz::fault("the walk got the file size wrong");
    if (w.dataStart > 0) {
        if (w.dataStart > w.fileSize || w.header.size() != w.dataStart)
            fuzz::fault("the data chunk lies outside the file or apart from the header");
        if (w.dataAvailable() < 0 || w.dataAvailable() > w.dataSize)
            fuzz::fault("more data available than declared");
        // A cut file: the same chunks with 3 bytes of samples.
        const QByteArray cut = w.headerFor(3) + QByteArray(3, '\x7f');
        const WavLayout c = walkBytes(cut);
        if (c.dataStart != w.dataStart || c.dataSize != 3 || c.channels != w.channels || c.sampleRate != w.sampleRate
            || c.bitsPerSample != w.bitsPerSample || c.formatTag != w.formatTag || c.header != w.headerFor(3)
            || WavReader::u32(cut.constData() + 4) != quint32(cut.size() - 8))
            fuzz::fault("a header made for new data walks differently", cut.toHex());
    }

    WavAudio audio;
    try {
        audio = WavReader::read(fuzz::writeFile(QStringLiteral("input.wav"), bytes));
    } catch (const WavFormatException &) {
        return 0;
    }
    const std::vector<float> mono = audio.monoFloat();
    if (qint64(mono.size()) != audio.frameCount())
        fuzz::fault("one mono sample per frame expected");
    if (audio.formatTag != 3) {
        for (float v : mono)
            if (!(v >= -1.0f && v <= 1.0f))
                fuzz::fault("an integer sample outside -1..1");
    }
    return 0;
}
