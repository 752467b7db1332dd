#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <stdexcept>
#include <vector>

class QIODevice;

namespace norvel {

// What a walk over a WAV file's RIFF chunks found. Every field stays 0 (or empty) when the file does not
// hold it; nothing here is ever read past the end of the file.
struct WavLayout
{
    bool isRiffWave = false;
    int formatTag = 0; // 1 PCM, 3 IEEE float, 0xFFFE extensible (then the sub-format's tag)
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    qint64 fileSize = 0;
    qint64 dataStart = 0; // first byte of the samples; 0 when no data chunk was found
    qint64 dataSize = 0; // as the data chunk declares it
    // Every chunk that stands before the samples (odd-sized ones padded with a 0 byte), ending with the
    // data chunk's own 8-byte head. Copied into every file cut from this one.
    QByteArray header;
    // Where the data chunk's size field sits inside `header` (found by the walk, not by searching).
    int dataSizeOffset = -1;

    // Bytes per sample frame; 0 for zero channels or fewer than 8 bits.
    int blockAlign() const { return channels * (bitsPerSample / 8); }
    // The part of the declared data that the file really holds.
    qint64 dataAvailable() const;
    // Sample rate, data start and data size all present.
    bool hasAudio() const { return sampleRate > 0 && dataStart > 0 && dataSize > 0; }
    // `header` with the RIFF size and the data size written for a data part of `dataBytes` bytes.
    QByteArray headerFor(quint32 dataBytes) const;
};

// Decoded samples of a whole WAV file.
struct WavAudio
{
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    int formatTag = 0;
    QByteArray data; // the sample bytes as stored (little-endian, interleaved)

    qint64 frameCount() const;
    // Channels averaged, scaled to -1..1. Handles 8/16/24/32-bit integer and 32-bit float samples.
    std::vector<float> monoFloat() const;
};

class WavFormatException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Bounds-checked RIFF/WAVE reading.
class WavReader
{
public:
    // Walks the chunks from the start of `in` up to the data chunk. Never throws: a truncated head, a short
    // fmt chunk or a chunk running past the end of the file ends the walk with what was found so far.
    static WavLayout walk(QIODevice &in);
    // Same for a file; `ok` false when it cannot be opened.
    static WavLayout walkFile(const QString &path, bool *ok = nullptr);

    // Reads a whole file. Throws WavFormatException with the reason when it is not a readable PCM/float WAV.
    static WavAudio read(const QString &path);

    static quint16 u16(const char *p);
    static quint32 u32(const char *p);
    static void putU32(char *p, quint32 v);
};

} // namespace norvel
