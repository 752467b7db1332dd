/*
 * Exposes the FFmpeg implementations through the MediaCodecs interface, with each method creating
 * or forwarding to the matching encoder, converter, decoder or cutter. The exported C function
 * hands out one static instance, and only to a caller that asks for the same interface version.
 */
#include "ffmpeg_media_codecs.h"

#include "ffmpeg_audio_decoder.h"
#include "ffmpeg_m4a_cutter.h"
#include "ffmpeg_m4a_encoder.h"
#include "ffmpeg_pcm_converter.h"

namespace norvel {

std::unique_ptr<M4aEncoderBackend> FfmpegMediaCodecs::createM4aEncoder()
{
    return std::make_unique<FfmpegM4aEncoder>();
}

std::unique_ptr<PcmConverterBackend> FfmpegMediaCodecs::createPcmConverter()
{
    return std::make_unique<FfmpegPcmConverter>();
}

QString FfmpegMediaCodecs::decodeToPcm16kMono(const QString &inputPath, const PcmSink &sink)
{
    return norvel::decodeToPcm16kMono(inputPath, sink);
}

QString FfmpegMediaCodecs::encodeToM4a(const QString &inputPath, const QString &outputPath, int bitRate)
{
    return FfmpegM4aCutter::encode(inputPath, outputPath, bitRate);
}

QString FfmpegMediaCodecs::cutToM4a(const QString &inputPath, const QString &outputPath, double startSec, double endSec)
{
    return FfmpegM4aCutter::cut(inputPath, outputPath, startSec, endSec);
}

} // namespace norvel

extern "C" Q_DECL_EXPORT norvel::MediaCodecs *norvel_media_codecs(int interfaceVersion)
{
    // A caller asking for another version gets null, so it can tell that this module does not
    // match its interface.
    if (interfaceVersion != norvel::MediaCodecs::interfaceVersion)
        return nullptr;
    // A function-local static, built on the first accepted call and shared by every later one.
    static norvel::FfmpegMediaCodecs codecs;
    return &codecs;
}
