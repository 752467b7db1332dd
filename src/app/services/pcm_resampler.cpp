/*
 * Turns captured PCM into 16-bit interleaved samples at a chosen rate and channel count. open
 * picks one of two modes. In passthrough the input is already Int16 at the target rate and
 * channels, so bytes only pass through. Otherwise open creates a converter backend through
 * MediaCodecs. convert keeps partial frames in m_pending between calls, and drain empties what the
 * converter holds back at the end. Calling open again drops the old converter and any pending
 * bytes.
 */
#include "services/pcm_resampler.h"

#include "core/utils/log.h"
#include "services/media_codecs.h"

#include <optional>

namespace norvel {

namespace {
// Only these four Qt sample formats can be converted. Any other, the unknown format included,
// makes open fail.
std::optional<PcmSampleFormat> formatOf(QAudioFormat::SampleFormat f)
{
    switch (f) {
    case QAudioFormat::UInt8:
        return PcmSampleFormat::u8;
    case QAudioFormat::Int16:
        return PcmSampleFormat::s16;
    case QAudioFormat::Int32:
        return PcmSampleFormat::s32;
    case QAudioFormat::Float:
        return PcmSampleFormat::f32;
    default:
        return std::nullopt;
    }
}
} // namespace

PcmResampler::PcmResampler() = default;
PcmResampler::~PcmResampler() = default;

bool PcmResampler::open(const QAudioFormat &input, int outRate, int outChannels)
{
    m_converter.reset();
    m_pending.clear();
    m_in = input;
    m_outRate = outRate;
    m_outChannels = outChannels;
    // All three must match. For example, Int16 at 48000 Hz stereo into 48000 Hz stereo needs no
    // converter at all.
    m_passthrough = input.sampleFormat() == QAudioFormat::Int16 && input.sampleRate() == outRate
        && input.channelCount() == outChannels;
    if (m_passthrough)
        return true;
    const std::optional<PcmSampleFormat> inFmt = formatOf(input.sampleFormat());
    if (!inFmt || input.channelCount() < 1 || input.sampleRate() < 1)
        return false;
    QString error;
    // The media module is reached only on this path, so passthrough recordings never load it.
    MediaCodecs *codecs = MediaCodecs::get(&error);
    if (!codecs) {
        logLine(QStringLiteral("[Audio] No sample converter: ") + error);
        return false;
    }
    auto converter = codecs->createPcmConverter();
    if (!converter->open(*inFmt, input.sampleRate(), input.channelCount(), outRate, outChannels))
        return false;
    m_converter = std::move(converter);
    return true;
}

QByteArray PcmResampler::convert(const QByteArray &input)
{
    if (m_passthrough) {
        m_pending += input;
        // An output frame is 2 bytes per channel. For example, stereo with 10 bytes pending
        // returns 8 and keeps 2 for the next call.
        const qsizetype whole = m_pending.size() - m_pending.size() % (2 * m_outChannels);
        QByteArray out = m_pending.left(whole);
        m_pending.remove(0, whole);
        return out;
    }
    // After a failed open, or before any open, the input is not kept and the result is empty.
    if (!m_converter)
        return {};
    m_pending += input;
    const int frameBytes = m_in.bytesPerFrame();
    // Only whole input frames go to the converter. The remainder stays in m_pending.
    const int inFrames = frameBytes > 0 ? int(m_pending.size() / frameBytes) : 0;
    const int maxOut = m_converter->maxOutFrames(inFrames);
    // When the converter reports no room, the whole frames are still removed, so they are not
    // offered again.
    if (maxOut <= 0) {
        m_pending.remove(0, qsizetype(inFrames) * frameBytes);
        return {};
    }
    // Sized for the most frames the converter may produce, at 2 bytes per sample per output
    // channel.
    QByteArray out(qsizetype(maxOut) * 2 * m_outChannels, Qt::Uninitialized);
    auto *outPtr = reinterpret_cast<std::uint8_t *>(out.data());
    const auto *inPtr = reinterpret_cast<const std::uint8_t *>(m_pending.constData());
    const int got = m_converter->convert(outPtr, maxOut, inFrames ? inPtr : nullptr, inFrames);
    m_pending.remove(0, qsizetype(inFrames) * frameBytes);
    // Cut down to the frames actually written. A zero or negative count gives an empty result.
    out.truncate(got > 0 ? qsizetype(got) * 2 * m_outChannels : 0);
    return out;
}

QByteArray PcmResampler::drain()
{
    if (m_passthrough || !m_converter)
        return {};
    // Asked with zero input frames, so the size covers only what the converter still buffers.
    const int maxOut = m_converter->maxOutFrames(0);
    if (maxOut <= 0)
        return {};
    QByteArray out(qsizetype(maxOut) * 2 * m_outChannels, Qt::Uninitialized);
    const int got = m_converter->convert(reinterpret_cast<std::uint8_t *>(out.data()), maxOut, nullptr, 0);
    out.truncate(got > 0 ? qsizetype(got) * 2 * m_outChannels : 0);
    return out;
}

} // namespace norvel
