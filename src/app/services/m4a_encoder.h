#pragma once

#include <QString>

#include <memory>

namespace norvel {

class M4aEncoderBackend;

// Encodes 16-bit PCM into AAC-LC in a fragmented MP4 (.m4a): each finished fragment is playable on its
// own, so a file cut off by a crash still plays up to its last fragment. The encoder itself is in the
// media module, loaded by the first open().
class M4aEncoder
{
public:
    M4aEncoder();
    ~M4aEncoder();
    M4aEncoder(const M4aEncoder &) = delete;
    M4aEncoder &operator=(const M4aEncoder &) = delete;

    // Creates the file (never over an existing one). Throws AudioFileException (or the codec's own error) with the reason.
    void open(const QString &path, int sampleRate, int channels, int bitRate);
    bool isOpen() const;
    // Interleaved samples at the rate and channel count given to open(). Throws on an encoder failure.
    void write(const qint16 *samples, int frames);
    // Hands finished fragments to the system. Throws when the file could not be written.
    void flush();
    // Encodes what is left and finishes the file. Throws on failure; the file is closed either way.
    void close();

private:
    std::unique_ptr<M4aEncoderBackend> m_impl;
};

} // namespace norvel
