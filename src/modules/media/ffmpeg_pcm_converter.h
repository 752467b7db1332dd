/*
 * Declares the libswresample PcmConverterBackend. It owns one SwrContext, freed on reopen and in
 * the destructor; copying is deleted so that no two objects free it.
 */
#pragma once

#include "services/media_codecs.h"

// The forward declaration keeps FFmpeg headers out of every file that includes this one.
struct SwrContext;

namespace norvel {

// libswresample behind PcmConverterBackend (see PcmResampler).
class FfmpegPcmConverter final : public PcmConverterBackend
{
public:
    FfmpegPcmConverter() = default;
    ~FfmpegPcmConverter() override;
    FfmpegPcmConverter(const FfmpegPcmConverter &) = delete;
    FfmpegPcmConverter &operator=(const FfmpegPcmConverter &) = delete;

    bool open(PcmSampleFormat in, int inRate, int inChannels, int outRate, int outChannels) override;
    int maxOutFrames(int inFrames) override;
    int convert(std::uint8_t *out, int outFrames, const std::uint8_t *in, int inFrames) override;

private:
    // Null until open succeeds, and null again after open fails.
    SwrContext *m_swr = nullptr;
};

} // namespace norvel
