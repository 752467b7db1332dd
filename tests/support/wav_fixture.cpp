/*
 * Builds WAV bytes from pieces. chunk frames a body with its id and size, fmt and riff add the PCM
 * header and the outer wrapper, and pcmFile joins them. write and readAll move the bytes to and
 * from disk.
 */
#include "wav_fixture.h"

#include "services/wav_reader.h"

#include <QFile>

namespace norvel::test {

QByteArray WavFixture::le16(quint16 v)
{
    // Low byte first.
    return QByteArray(1, char(v & 0xff)) + QByteArray(1, char(v >> 8));
}

QByteArray WavFixture::le32(quint32 v)
{
    QByteArray b(4, '\0');
    WavReader::putU32(b.data(), v);
    return b;
}

QByteArray WavFixture::chunk(const char *id, const QByteArray &body)
{
    QByteArray c = QByteArray(id, 4) + le32(quint32(body.size())) + body;
    // An odd body gets a pad byte that its size field does not count: a 3-byte body makes 12 bytes
    // with size 3.
    if (body.size() % 2)
        c.append('\0');
    return c;
}

QByteArray WavFixture::fmt(int channels, int sampleRate, int bits)
{
    // Bytes per frame: 2 channels at 16 bits give 4, which at 44100 Hz means a byte rate of
    // 176400.
    const int align = channels * (bits / 8);
    return chunk("fmt ",
                 le16(1) + le16(quint16(channels)) + le32(quint32(sampleRate)) + le32(quint32(sampleRate * align))
                     + le16(quint16(align)) + le16(quint16(bits)));
}

QByteArray WavFixture::riff(const QByteArray &chunks)
{
    // The size counts "WAVE" and the chunks. pcmFile with 4 data bytes has 36 bytes of chunks, so
    // the size is 40 and the file is 48 bytes.
    return "RIFF" + le32(quint32(chunks.size() + 4)) + "WAVE" + chunks;
}

QByteArray WavFixture::pcmFile(int channels, int sampleRate, int bits, const QByteArray &data)
{
    return riff(fmt(channels, sampleRate, bits) + chunk("data", data));
}

bool WavFixture::write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray WavFixture::readAll(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives the same empty array as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace norvel::test
