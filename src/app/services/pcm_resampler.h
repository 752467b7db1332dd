#pragma once

#include <QAudioFormat>
#include <QByteArray>

struct SwrContext;

namespace norvel {

// Converts what the input device delivers into 16-bit interleaved samples at the rate and channel count a
// recording is written in.
class PcmResampler
{
public:
    PcmResampler() = default;
    ~PcmResampler();
    PcmResampler(const PcmResampler &) = delete;
    PcmResampler &operator=(const PcmResampler &) = delete;

    // False when the input format cannot be converted.
    bool open(const QAudioFormat &input, int outRate, int outChannels);
    // Converted samples of `input` (whole input frames only; a partial frame is kept for the next call).
    QByteArray convert(const QByteArray &input);
    // What the converter still holds back (end of a recording).
    QByteArray drain();
    bool isPassthrough() const { return m_passthrough; }

private:
    SwrContext *m_swr = nullptr;
    QAudioFormat m_in;
    int m_outRate = 0;
    int m_outChannels = 0;
    bool m_passthrough = false;
    QByteArray m_pending;
};

} // namespace norvel
