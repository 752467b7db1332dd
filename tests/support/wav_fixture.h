#pragma once

#include <QByteArray>
#include <QString>

namespace norvel::test {

// Builds WAV files byte by byte, including odd and broken ones.
struct WavFixture
{
    static QByteArray le16(quint16 v);
    static QByteArray le32(quint32 v);
    static QByteArray chunk(const char *id, const QByteArray &body); // padded when odd
    static QByteArray fmt(int channels, int sampleRate, int bits);
    // "RIFF" + size + "WAVE" + chunks
    static QByteArray riff(const QByteArray &chunks);
    // A canonical PCM file: fmt and data only.
    static QByteArray pcmFile(int channels, int sampleRate, int bits, const QByteArray &data);
    static bool write(const QString &path, const QByteArray &bytes);
    static QByteArray readAll(const QString &path);
};

} // namespace norvel::test
