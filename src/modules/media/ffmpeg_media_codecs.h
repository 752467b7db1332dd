/*
 * The media module's MediaCodecs service. It creates the M4A encoder and PCM converter backends,
 * and has whole-file calls that decode to PCM, encode to M4A, and cut a time range to M4A.
 */
#pragma once

#include "services/media_codecs.h"

namespace norvel {

// The media module's codecs, all FFmpeg.
class FfmpegMediaCodecs final : public MediaCodecs
{
public:
    std::unique_ptr<M4aEncoderBackend> createM4aEncoder() override;
    std::unique_ptr<PcmConverterBackend> createPcmConverter() override;
    QString decodeToPcm16kMono(const QString &inputPath, const PcmSink &sink) override;
    QString encodeToM4a(const QString &inputPath, const QString &outputPath, int bitRate) override;
    QString cutToM4a(const QString &inputPath, const QString &outputPath, double startSec, double endSec) override;
};

} // namespace norvel
