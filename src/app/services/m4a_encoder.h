#pragma once

#include <QString>

#include <vector>

struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;

namespace norvel {

// Encodes 16-bit PCM into AAC-LC in a fragmented MP4 (.m4a): each finished fragment is playable on its
// own, so a file cut off by a crash still plays up to its last fragment.
class M4aEncoder
{
public:
    M4aEncoder() = default;
    ~M4aEncoder();
    M4aEncoder(const M4aEncoder &) = delete;
    M4aEncoder &operator=(const M4aEncoder &) = delete;

    // Creates the file (never over an existing one). Throws std::runtime_error with the reason.
    void open(const QString &path, int sampleRate, int channels, int bitRate);
    bool isOpen() const { return m_fmt != nullptr; }
    // Interleaved samples at the rate and channel count given to open(). Throws on an encoder failure.
    void write(const qint16 *samples, int frames);
    // Hands finished fragments to the system.
    void flush();
    // Encodes what is left and finishes the file. Throws on failure; the file is closed either way.
    void close();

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
};

} // namespace norvel
