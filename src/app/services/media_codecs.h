#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace norvel {

// The FFmpeg side of recording, in the module `norvel_media` (libavcodec and friends map about a hundred
// libraries, which the first frame has no use for). M4aEncoder, PcmResampler and AudioDecoder are the callers.

// See M4aEncoder, which forwards to this.
class M4aEncoderBackend
{
public:
    virtual ~M4aEncoderBackend() = default;
    virtual void open(const QString &path, int sampleRate, int channels, int bitRate) = 0;
    virtual bool isOpen() const = 0;
    virtual void write(const qint16 *samples, int frames) = 0;
    virtual void flush() = 0;
    virtual void close() = 0;
};

// Receives decoded 16-bit samples; false stops the decoding (the write failed).
using PcmSink = std::function<bool(const char *data, qint64 size)>;

enum class PcmSampleFormat { u8, s16, s32, f32 };

// A sample-rate, channel and format converter into interleaved 16-bit samples.
class PcmConverterBackend
{
public:
    virtual ~PcmConverterBackend() = default;
    virtual bool open(PcmSampleFormat in, int inRate, int inChannels, int outRate, int outChannels) = 0;
    // Upper bound of the frames convert() returns for `inFrames` more input frames.
    virtual int maxOutFrames(int inFrames) = 0;
    // Frames written to `out`, or a negative number on failure; `in` null drains what is held back.
    virtual int convert(std::uint8_t *out, int outFrames, const std::uint8_t *in, int inFrames) = 0;
};

class MediaCodecs
{
public:
    virtual ~MediaCodecs() = default;
    virtual std::unique_ptr<M4aEncoderBackend> createM4aEncoder() = 0;
    virtual std::unique_ptr<PcmConverterBackend> createPcmConverter() = 0;
    // Decodes any audio file into 16 kHz mono 16-bit samples; the reason on failure, empty on success.
    virtual QString decodeToPcm16kMono(const QString &inputPath, const PcmSink &sink) = 0;
    // Writes the audio of any file FFmpeg reads as AAC-LC (16 kHz mono) in a new M4A at `outputPath`,
    // created 0600 and never over an existing file; the reason on failure, empty on success.
    virtual QString encodeToM4a(const QString &inputPath, const QString &outputPath, int bitRate) = 0;
    // Writes startSec..endSec of `inputPath` to a new M4A at `outputPath` (0600, never over an existing
    // file). AAC is copied packet by packet and the new file's edit list trims it to the exact times; other
    // codecs are re-encoded. The reason on failure (also for a range holding no audio), empty on success.
    virtual QString cutToM4a(const QString &inputPath, const QString &outputPath, double startSec, double endSec) = 0;

    // The module's codecs, loaded on the first call; nullptr with the reason in `error` when the module
    // cannot be loaded.
    static MediaCodecs *get(QString *error = nullptr);

    // Raised when the module and the program were built from different versions of this interface.
    static constexpr int interfaceVersion = 3;
    static constexpr auto moduleName = "norvel_media";
    static constexpr auto entryName = "norvel_media_codecs";
};

} // namespace norvel

// The module's entry: the codecs, or nullptr when `interfaceVersion` is not the module's.
extern "C" {
using NorvelMediaCodecsEntry = norvel::MediaCodecs *(*)(int interfaceVersion);
}
