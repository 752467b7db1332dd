#include "services/pcm_resampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace norvel {

namespace {
AVSampleFormat avFormatOf(QAudioFormat::SampleFormat f)
{
    switch (f) {
    case QAudioFormat::UInt8: return AV_SAMPLE_FMT_U8;
    case QAudioFormat::Int16: return AV_SAMPLE_FMT_S16;
    case QAudioFormat::Int32: return AV_SAMPLE_FMT_S32;
    case QAudioFormat::Float: return AV_SAMPLE_FMT_FLT;
    default: return AV_SAMPLE_FMT_NONE;
    }
}
} // namespace

PcmResampler::~PcmResampler()
{
    swr_free(&m_swr);
}

bool PcmResampler::open(const QAudioFormat &input, int outRate, int outChannels)
{
    swr_free(&m_swr);
    m_pending.clear();
    m_in = input;
    m_outRate = outRate;
    m_outChannels = outChannels;
    m_passthrough = input.sampleFormat() == QAudioFormat::Int16 && input.sampleRate() == outRate
                    && input.channelCount() == outChannels;
    if (m_passthrough)
        return true;
    const AVSampleFormat inFmt = avFormatOf(input.sampleFormat());
    if (inFmt == AV_SAMPLE_FMT_NONE || input.channelCount() < 1 || input.sampleRate() < 1)
        return false;
    AVChannelLayout inLayout, outLayout;
    av_channel_layout_default(&inLayout, input.channelCount());
    av_channel_layout_default(&outLayout, outChannels);
    const int rc = swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_S16, outRate, &inLayout, inFmt,
                                       input.sampleRate(), 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0 || swr_init(m_swr) < 0) {
        swr_free(&m_swr);
        return false;
    }
    return true;
}

QByteArray PcmResampler::convert(const QByteArray &input)
{
    if (m_passthrough) {
        m_pending += input;
        const qsizetype whole = m_pending.size() - m_pending.size() % (2 * m_outChannels);
        QByteArray out = m_pending.left(whole);
        m_pending.remove(0, whole);
        return out;
    }
    if (!m_swr)
        return {};
    m_pending += input;
    const int frameBytes = m_in.bytesPerFrame();
    const int inFrames = frameBytes > 0 ? int(m_pending.size() / frameBytes) : 0;
    const int maxOut = swr_get_out_samples(m_swr, inFrames);
    if (maxOut <= 0) {
        m_pending.remove(0, qsizetype(inFrames) * frameBytes);
        return {};
    }
    QByteArray out(qsizetype(maxOut) * 2 * m_outChannels, Qt::Uninitialized);
    auto *outPtr = reinterpret_cast<uint8_t *>(out.data());
    const auto *inPtr = reinterpret_cast<const uint8_t *>(m_pending.constData());
    const int got = swr_convert(m_swr, &outPtr, maxOut, inFrames ? &inPtr : nullptr, inFrames);
    m_pending.remove(0, qsizetype(inFrames) * frameBytes);
    out.truncate(got > 0 ? qsizetype(got) * 2 * m_outChannels : 0);
    return out;
}

QByteArray PcmResampler::drain()
{
    if (m_passthrough || !m_swr)
        return {};
    const int maxOut = swr_get_out_samples(m_swr, 0);
    if (maxOut <= 0)
        return {};
    QByteArray out(qsizetype(maxOut) * 2 * m_outChannels, Qt::Uninitialized);
    auto *outPtr = reinterpret_cast<uint8_t *>(out.data());
    const int got = swr_convert(m_swr, &outPtr, maxOut, nullptr, 0);
    out.truncate(got > 0 ? qsizetype(got) * 2 * m_outChannels : 0);
    return out;
}

} // namespace norvel
