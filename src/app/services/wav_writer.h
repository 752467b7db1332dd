#pragma once

#include "core/utils/write_faults.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace norvel {

// Writes a PCM WAV file with a 44-byte header. The header's sizes describe what was written up to the last
// updateSizes(), so a file cut off by a crash stays readable up to that point.
class WavWriter
{
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter &) = delete;
    WavWriter &operator=(const WavWriter &) = delete;

    // `exclusive`: fail when the file exists already (never follow or reuse a planted file).
    bool open(const QString &path, int sampleRate, int channels, int bitsPerSample = 16, bool exclusive = true);
    bool isOpen() const { return m_file.isOpen(); }
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Brings the RIFF and data sizes up to date and hands everything written to the system.
    bool updateSizes();
    // Updates the sizes and closes; true when every write succeeded.
    bool close();

    qint64 dataBytes() const { return m_dataBytes; }
    QString path() const { return m_file.fileName(); }
    QString errorString() const
    {
        if (!m_openError.isEmpty())
            return m_openError;
        return m_faultError.isEmpty() ? m_file.errorString() : m_faultError;
    }

    // The canonical 44-byte header of a PCM file holding `dataBytes` of samples.
    static QByteArray makeHeader(int sampleRate, int channels, int bitsPerSample, quint32 dataBytes);
    // A recording cut off before its last size update: the RIFF and data sizes brought up to every whole
    // sample frame behind the data chunk's head, since the recorder writes nothing after its samples.
    // False when the file is no WAV with a data chunk or cannot be written; a header already right is
    // left untouched.
    static bool describeAllSamples(const QString &path);
    // Writes a whole file in one go (tests, benchmarks, trimmed copies).
    static bool writeFile(const QString &path, int sampleRate, int channels, int bitsPerSample, const QByteArray &pcm);

private:
    // Asks the test seam whether this step fails now; keeps its reason for errorString.
    bool faulted(WriteFaults::Step step);

    QFile m_file;
    qint64 m_dataBytes = 0;
    int m_blockAlign = 2;
    bool m_failed = false;
    QString m_openError; // why the header of a new file could not be written
    QString m_faultError;
};

} // namespace norvel
