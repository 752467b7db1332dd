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
    m_blockAlign = std::max(1, channels * (bitsPerSample / 8));
    m_failed = false;
    m_openError.clear();
    m_faultError.clear();
    // Unbuffered: a write the disk refused leaves nothing behind in a buffer that a later size update
    // would put down at the header's place, and the count of bytes written is the count on disk.
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered;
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
    // After a failed write the samples would no longer follow one another: nothing more goes in.
    if (m_failed)
        return false;
    // Past what the header can describe the samples are dropped rather than making an unreadable file.
    size = std::min(size, kMaxData - m_dataBytes);
    if (size <= 0)
        return true;
    if (faulted(WriteFaults::Step::Write)) {
        m_failed = true;
        return false;
    }
    qint64 n = m_file.write(data, size);
    if (n > 0 && n < size) {
        // A short write says nothing of why; the rest once more either goes in or names the reason.
        const qint64 more = m_file.write(data + n, size - n);
        if (more > 0)
            n += more;
    }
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
    // A write cut short by the disk may end inside a sample frame; the header names whole frames only.
    const qint64 described = m_dataBytes - m_dataBytes % m_blockAlign;
    WavReader::putU32(buf, quint32(described + 36));
    ok = ok && m_file.seek(4) && m_file.write(buf, 4) == 4;
    WavReader::putU32(buf, quint32(described));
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

bool WavWriter::describeAllSamples(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const WavLayout w = WavReader::walk(f);
    const qint64 align = w.blockAlign();
    if (!w.isRiffWave || w.dataStart < 8 || align < 1)
        return false;
    const qint64 held = std::min(w.fileSize - w.dataStart, 0xFFFFFFFFLL - (w.dataStart - 8));
    const qint64 whole = held - held % align;
    if (whole == w.dataSize)
        return true;
    char buf[4];
    WavReader::putU32(buf, quint32(whole + w.dataStart - 8));
    bool ok = f.seek(4) && f.write(buf, 4) == 4;
    WavReader::putU32(buf, quint32(whole));
    ok = ok && f.seek(w.dataStart - 4) && f.write(buf, 4) == 4;
    return f.flush() && ok;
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
