/*
 * Parses RIFF/WAVE files and decodes their samples. walk reads the 12-byte head, then steps
 * through the chunks one at a time. It copies each chunk into WavLayout::header and takes the
 * format fields from fmt, stopping at the data chunk or at a chunk it cannot hold. read builds on
 * walk to load whole sample frames into a WavAudio, whose monoFloat turns them into averaged
 * floats. headerFor reuses a walked header for a file with a different data length, and
 * u16/u32/putU32 handle little-endian integers byte by byte whatever the host byte order.
 */
#include "services/wav_reader.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace norvel {

namespace {
// Chunks before the samples are small (fmt, LIST, fact); a bigger one is not a recording we made or know.
constexpr qint64 kMaxHeaderBytes = 16 * 1024 * 1024;

// Loops because read may return fewer bytes than asked. It returns false on a read of 0 or less,
// which can leave dst partly filled.
bool readExactly(QIODevice &in, char *dst, qint64 n)
{
    qint64 got = 0;
    while (got < n) {
        const qint64 r = in.read(dst + got, n - got);
        if (r <= 0)
            return false;
        got += r;
    }
    return true;
}
} // namespace

quint16 WavReader::u16(const char *p)
{
    const auto *b = reinterpret_cast<const uchar *>(p);
    return quint16(b[0] | (b[1] << 8));
}

quint32 WavReader::u32(const char *p)
{
    const auto *b = reinterpret_cast<const uchar *>(p);
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}

void WavReader::putU32(char *p, quint32 v)
{
    p[0] = char(v & 0xff);
    p[1] = char((v >> 8) & 0xff);
    p[2] = char((v >> 16) & 0xff);
    p[3] = char((v >> 24) & 0xff);
}

// The declared size is clamped to the bytes after dataStart. A 1000-byte file with data at 44 that
// declares 4000 bytes yields 956.
qint64 WavLayout::dataAvailable() const
{
    if (dataStart <= 0)
        return 0;
    return std::clamp<qint64>(fileSize - dataStart, 0, dataSize);
}

QByteArray WavLayout::headerFor(quint32 dataBytes) const
{
    QByteArray h = header;
    // The RIFF size counts everything after its own 8 bytes, so a 44-byte header with 1000 data
    // bytes gives 1036.
    if (h.size() >= 8)
        WavReader::putU32(h.data() + 4, quint32(quint64(dataBytes) + quint64(h.size()) - 8));
    // The data size is written only when the walk found a data chunk within header.
    if (dataSizeOffset >= 0 && dataSizeOffset + 4 <= h.size())
        WavReader::putU32(h.data() + dataSizeOffset, dataBytes);
    return h;
}

WavLayout WavReader::walk(QIODevice &in)
{
    WavLayout w;
    w.fileSize = in.size();
    if (!in.seek(0))
        return w;
    char head[12];
    // Any other head leaves isRiffWave false, with every field except fileSize at its default.
    if (!readExactly(in, head, 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return w;
    w.isRiffWave = true;
    w.header = QByteArray(head, 12);

    qint64 pos = 12;
    // Each pass reads an 8-byte chunk head at pos: a 4-byte id and a little-endian 32-bit body
    // size.
    while (pos < w.fileSize) {
        if (!in.seek(pos))
            break;
        char ch[8];
        if (!readExactly(in, ch, 8))
            break;
        const quint32 size = u32(ch + 4);
        // The data chunk's body is not read. Its head closes header, and its declared size is kept
        // even when the file is shorter.
        if (std::memcmp(ch, "data", 4) == 0) {
            w.header.append(ch, 8);
            w.dataSizeOffset = int(w.header.size() - 4);
            w.dataStart = pos + 8;
            w.dataSize = size;
            break;
        }
        // A body running past the end of the file (or absurdly large) ends the walk.
        if (qint64(size) > w.fileSize - pos - 8 || w.header.size() + qint64(size) + 9 > kMaxHeaderBytes)
            break;
        QByteArray body(qsizetype(size), Qt::Uninitialized);
        if (size > 0 && !readExactly(in, body.data(), size))
            break;
        // The fmt body holds the tag at 0, channels at 2, rate at 4 and bits at 14; blockAlign()
        // recomputes the frame size rather than reading it. For the extensible tag, the first two
        // bytes of the sub-format at 24 replace it.
        if (std::memcmp(ch, "fmt ", 4) == 0 && size >= 16) {
            w.formatTag = u16(body.constData());
            w.channels = u16(body.constData() + 2);
            // The rate is capped to the largest int so that a huge value cannot turn negative.
            w.sampleRate = int(std::min<quint32>(u32(body.constData() + 4), 0x7fffffff));
            w.bitsPerSample = u16(body.constData() + 14);
            if (w.formatTag == 0xFFFE && size >= 26)
                w.formatTag = u16(body.constData() + 24);
        }
        w.header.append(ch, 8);
        w.header.append(body);
        // Odd-sized bodies are followed by a pad byte, which header keeps and pos skips: a 13-byte
        // LIST chunk moves pos by 22.
        if (size % 2)
            w.header.append('\0');
        pos += 8 + qint64(size) + (size % 2);
    }
    return w;
}

WavLayout WavReader::walkFile(const QString &path, bool *ok)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return {};
    }
    // ok only reports that the file opened. A file that is not a WAV still returns ok true, with
    // isRiffWave false.
    if (ok)
        *ok = true;
    return walk(f);
}

qint64 WavAudio::frameCount() const
{
    // Frames are counted only when whole, and the count is 0 when there are no channels or fewer
    // than 8 bits.
    const int align = channels * (bitsPerSample / 8);
    return align > 0 ? data.size() / align : 0;
}

std::vector<float> WavAudio::monoFloat() const
{
    const int bytes = bitsPerSample / 8;
    const int align = channels * bytes;
    if (align <= 0)
        return {};
    const qint64 frames = data.size() / align;
    std::vector<float> out(size_t(frames), 0.0f);
    const char *p = data.constData();
    const bool isFloat = formatTag == 3 && bitsPerSample == 32;
    for (qint64 i = 0; i < frames; ++i) {
        double sum = 0;
        for (int c = 0; c < channels; ++c, p += bytes) {
            double v = 0;
            switch (bytes) {
            case 1:
                // 8-bit samples are unsigned, with 128 as zero.
                v = (double(uchar(p[0])) - 128.0) / 128.0;
                break;
            case 2:
                v = double(qint16(WavReader::u16(p))) / 32768.0;
                break;
            case 3: {
                // The three bytes go to the top of a 32-bit word and are shifted back down, which
                // keeps the sign: 0x00 0x00 0x80 gives -8388608, which becomes -1.0.
                qint32 s = qint32(quint32(uchar(p[0])) << 8 | quint32(uchar(p[1])) << 16 | quint32(uchar(p[2])) << 24);
                v = double(s >> 8) / 8388608.0;
                break;
            }
            case 4:
                if (isFloat) {
                    float f;
                    // The float is copied bit for bit from the little-endian word.
                    quint32 u = WavReader::u32(p);
                    std::memcpy(&f, &u, 4);
                    v = f;
                } else {
                    v = double(qint32(WavReader::u32(p))) / 2147483648.0;
                }
                break;
            // Any other sample width adds 0 for that channel.
            default:
                break;
            }
            sum += v;
        }
        out[size_t(i)] = float(sum / channels);
    }
    return out;
}

WavAudio WavReader::read(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw WavFormatException(("Cannot open WAV: " + path).toStdString());
    const WavLayout w = walk(f);
    if (!w.isRiffWave)
        throw WavFormatException(("Not a RIFF/WAVE file: " + path).toStdString());
    if (!w.hasAudio())
        throw WavFormatException(QStringLiteral("Malformed WAV (sr=%1, dataStart=%2, dataSize=%3)")
                                     .arg(w.sampleRate)
                                     .arg(w.dataStart)
                                     .arg(w.dataSize)
                                     .toStdString());
    const bool pcm = w.formatTag == 1
        && (w.bitsPerSample == 8 || w.bitsPerSample == 16 || w.bitsPerSample == 24 || w.bitsPerSample == 32);
    const bool flt = w.formatTag == 3 && w.bitsPerSample == 32;
    if (w.channels < 1 || !(pcm || flt))
        throw WavFormatException(QStringLiteral("Unsupported WAV format (format=%1, channels=%2, bits=%3)")
                                     .arg(w.formatTag)
                                     .arg(w.channels)
                                     .arg(w.bitsPerSample)
                                     .toStdString());
    WavAudio a;
    a.sampleRate = w.sampleRate;
    a.channels = w.channels;
    a.bitsPerSample = w.bitsPerSample;
    a.formatTag = w.formatTag;
    const qint64 avail = w.dataAvailable();
    // Only whole frames are requested: 1001 bytes of 16-bit stereo gives 1000.
    const qint64 whole = avail - avail % w.blockAlign();
    if (!f.seek(w.dataStart))
        throw WavFormatException(("Cannot read WAV: " + path).toStdString());
    a.data = f.read(whole);
    // A short read is also cut back to whole frames, so frameCount and monoFloat see only complete
    // frames.
    a.data.truncate(a.data.size() - a.data.size() % w.blockAlign());
    return a;
}

} // namespace norvel
