/*
 * Wraps one libswresample context that turns interleaved PCM of any supported sample format, rate
 * and channel count into interleaved signed 16-bit PCM. open must succeed first. maxOutFrames then
 * sizes the caller's output buffer, and convert feeds frames through. A null input to convert
 * drains what the resampler still holds.
 */
#include "ffmpeg_pcm_converter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace norvel {

namespace {
// A value outside the enum's four cases falls through to AV_SAMPLE_FMT_NONE.
AVSampleFormat avFormatOf(PcmSampleFormat f)
{
    switch (f) {
    case PcmSampleFormat::u8:
        return AV_SAMPLE_FMT_U8;
    case PcmSampleFormat::s16:
        return AV_SAMPLE_FMT_S16;
    case PcmSampleFormat::s32:
        return AV_SAMPLE_FMT_S32;
    case PcmSampleFormat::f32:
        return AV_SAMPLE_FMT_FLT;
    }
    return AV_SAMPLE_FMT_NONE;
}
} // namespace

FfmpegPcmConverter::~FfmpegPcmConverter()
{
    swr_free(&m_swr);
}

bool FfmpegPcmConverter::open(PcmSampleFormat in, int inRate, int inChannels, int outRate, int outChannels)
{
    // Freeing first lets open be called again with new settings. After a failure m_swr is null
    // again, so convert returns -1 and maxOutFrames returns 0.
    swr_free(&m_swr);
    AVChannelLayout inLayout, outLayout;
    // Default layouts are derived from the counts alone, e.g. 1 channel gives mono and 2 give
    // stereo. Both are released once the context has taken them.
    av_channel_layout_default(&inLayout, inChannels);
    av_channel_layout_default(&outLayout, outChannels);
    const int rc = swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_S16, outRate, &inLayout, avFormatOf(in),
                                       inRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0 || swr_init(m_swr) < 0) {
        swr_free(&m_swr);
        return false;
    }
    return true;
}

int FfmpegPcmConverter::maxOutFrames(int inFrames)
{
    // The bound covers inFrames of new input plus samples still buffered from earlier calls.
    return m_swr ? swr_get_out_samples(m_swr, inFrames) : 0;
}

int FfmpegPcmConverter::convert(std::uint8_t *out, int outFrames, const std::uint8_t *in, int inFrames)
{
    if (!m_swr)
        return -1;
    // swr_convert takes arrays of plane pointers, so the single interleaved buffer goes by
    // address. The result is frames per channel written, or a negative FFmpeg error.
    return swr_convert(m_swr, &out, outFrames, in ? &in : nullptr, inFrames);
}

} // namespace norvel
