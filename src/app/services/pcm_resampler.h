#pragma once

#include <QAudioFormat>
#include <QByteArray>

#include <memory>

namespace norvel {

class PcmConverterBackend;

// Converts what the input device delivers into 16-bit interleaved samples at the rate and channel count a
// recording is written in. Only a real conversion loads the media module.
class PcmResampler
{
public:
    PcmResampler();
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
    std::unique_ptr<PcmConverterBackend> m_converter; // open while a conversion is set up
    QAudioFormat m_in;
    int m_outRate = 0;
    int m_outChannels = 0;
    bool m_passthrough = false;
    QByteArray m_pending;
};

} // namespace norvel
