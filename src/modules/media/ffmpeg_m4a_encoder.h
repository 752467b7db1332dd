#pragma once

#include "services/media_codecs.h"

struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;

namespace norvel {

// AAC-LC in a fragmented MP4 through libavcodec/libavformat (see M4aEncoder).
class FfmpegM4aEncoder final : public M4aEncoderBackend
{
public:
    FfmpegM4aEncoder() = default;
    ~FfmpegM4aEncoder() override;
    FfmpegM4aEncoder(const FfmpegM4aEncoder &) = delete;
    FfmpegM4aEncoder &operator=(const FfmpegM4aEncoder &) = delete;

    // A plain MP4 (one index written at the end, with the edit list that hides the encoder's priming)
    // instead of fragments; for files written whole, not for a recording that may be cut off.
    void setFragmented(bool fragmented) { m_fragmented = fragmented; }
    void open(const QString &path, int sampleRate, int channels, int bitRate) override;
    bool isOpen() const override { return m_fmt != nullptr; }
    void write(const qint16 *samples, int frames) override;
    void flush() override;
    void close() override;

private:
    void encodeAvailable(bool final);
    void sendFrame(AVFrame *frame);
    void release();

    AVFormatContext *m_fmt = nullptr;
    AVCodecContext *m_enc = nullptr;
    AVStream *m_stream = nullptr;
    SwrContext *m_swr = nullptr;
    AVAudioFifo *m_fifo = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    long long m_nextPts = 0;
    int m_channels = 1;
    bool m_headerWritten = false;
    bool m_fragmented = true;
};

} // namespace norvel
