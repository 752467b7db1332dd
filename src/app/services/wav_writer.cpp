#include "services/wav_writer.h"

#include "core/utils/write_faults.h"
#include "services/wav_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace norvel {

namespace {
constexpr qint64 kHeaderBytes = 44;
constexpr qint64 kMaxData = 0xFFFFFFFFLL - 36; // what the 32-bit RIFF size can describe
} // namespace

WavWriter::~WavWriter()
{
    if (m_file.isOpen())
        close();
}

QByteArray WavWriter::makeHeader(int sampleRate, int channels, int bitsPerSample, quint32 dataBytes)
{
    QByteArray h(kHeaderBytes, '\0');
    char *p = h.data();
    const int blockAlign = channels * (bitsPerSample / 8);
    memcpy(p, "RIFF", 4);
    WavReader::putU32(p + 4, quint32(std::min<quint64>(quint64(dataBytes) + 36, 0xFFFFFFFFULL)));
    memcpy(p + 8, "WAVEfmt ", 8);
    WavReader::putU32(p + 16, 16);
    p[20] = 1; // PCM
    p[22] = char(channels & 0xff);
    p[23] = char((channels >> 8) & 0xff);
    WavReader::putU32(p + 24, quint32(sampleRate));
    WavReader::putU32(p + 28, quint32(sampleRate * blockAlign));
    p[32] = char(blockAlign & 0xff);
    p[33] = char((blockAlign >> 8) & 0xff);
    p[34] = char(bitsPerSample & 0xff);
    p[35] = char((bitsPerSample >> 8) & 0xff);
    memcpy(p + 36, "data", 4);
    WavReader::putU32(p + 40, dataBytes);
    return h;
}

bool WavWriter::open(const QString &path, int sampleRate, int channels, int bitsPerSample, bool exclusive)
{
    if (m_file.isOpen())
        close();
    m_file.setFileName(path);
    m_dataBytes = 0;
    m_failed = false;
    m_openError.clear();
    m_faultError.clear();
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate;
    if (exclusive)
        mode |= QIODevice::NewOnly;
    // A recording is private: created for the owner only, whatever the umask.
    if (!m_file.open(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray h = makeHeader(sampleRate, channels, bitsPerSample, 0);
    if (faulted(WriteFaults::Step::Write) || m_file.write(h) != h.size() || !m_file.flush()) {
        // No half-made file stays open or behind (a disk that is full, say).
        m_failed = true;
        m_openError = m_faultError.isEmpty() ? m_file.errorString() : m_faultError;
        m_file.close();
        if (exclusive) // only a file this call created
            QFile::remove(path);
        return false;
    }
    return true;
}

bool WavWriter::write(const char *data, qint64 size)
{
    if (!m_file.isOpen() || size <= 0)
        return m_file.isOpen();
    // Past what the header can describe the samples are dropped rather than making an unreadable file.
    size = std::min(size, kMaxData - m_dataBytes);
    if (size <= 0)
        return true;
    if (faulted(WriteFaults::Step::Write)) {
        m_failed = true;
        return false;
    }
    const qint64 n = m_file.write(data, size);
    if (n > 0)
        m_dataBytes += n;
    if (n != size)
        m_failed = true;
    return n == size;
}

bool WavWriter::updateSizes()
{
    if (!m_file.isOpen())
        return false;
    char buf[4];
    bool ok = !faulted(WriteFaults::Step::Sync) && m_file.flush();
    const qint64 end = kHeaderBytes + m_dataBytes;
    WavReader::putU32(buf, quint32(m_dataBytes + 36));
    ok = ok && m_file.seek(4) && m_file.write(buf, 4) == 4;
    WavReader::putU32(buf, quint32(m_dataBytes));
    ok = ok && m_file.seek(40) && m_file.write(buf, 4) == 4;
    ok = m_file.seek(end) && ok;
    ok = m_file.flush() && ok;
    if (!ok)
        m_failed = true;
    return ok;
}

bool WavWriter::faulted(WriteFaults::Step step)
{
    if (!WriteFaults::hit(step))
        return false;
    m_faultError = QString::fromLocal8Bit(std::strerror(errno));
    return true;
}

bool WavWriter::close()
{
    if (!m_file.isOpen())
        return false;
    const bool ok = updateSizes() && !m_failed;
    m_file.close();
    return ok;
}

bool WavWriter::writeFile(const QString &path, int sampleRate, int channels, int bitsPerSample, const QByteArray &pcm)
{
    WavWriter w;
    if (!w.open(path, sampleRate, channels, bitsPerSample, false))
        return false;
    w.write(pcm);
    return w.close();
}

} // namespace norvel
