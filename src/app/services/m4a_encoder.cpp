#include "services/m4a_encoder.h"

#include "core/utils/write_faults.h"
#include "services/audio_exceptions.h"
#include "services/media_codecs.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace norvel {

namespace {
// The encoder writes through FFmpeg's own file layer; a test makes a step fail here as the disk would.
void throwIfFaulted(WriteFaults::Step step)
{
    if (WriteFaults::hit(step))
        throw AudioFileException(std::string("Writing the M4A failed: ") + std::strerror(errno));
}
} // namespace

M4aEncoder::M4aEncoder() = default;
M4aEncoder::~M4aEncoder() = default; // the backend closes an open file

void M4aEncoder::open(const QString &path, int sampleRate, int channels, int bitRate)
{
    if (!m_impl) {
        QString error;
        MediaCodecs *codecs = MediaCodecs::get(&error);
        if (!codecs)
            throw AudioFileException(("No AAC encoder available: " + error).toStdString());
        m_impl = codecs->createM4aEncoder();
    }
    m_impl->open(path, sampleRate, channels, bitRate);
}

bool M4aEncoder::isOpen() const
{
    return m_impl && m_impl->isOpen();
}

void M4aEncoder::write(const qint16 *samples, int frames)
{
    if (!m_impl)
        return;
    throwIfFaulted(WriteFaults::Step::Write);
    m_impl->write(samples, frames);
}

void M4aEncoder::flush()
{
    if (!m_impl)
        return;
    throwIfFaulted(WriteFaults::Step::Sync);
    m_impl->flush();
}

void M4aEncoder::close()
{
    if (m_impl)
        m_impl->close();
}

} // namespace norvel
