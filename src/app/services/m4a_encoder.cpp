#include "services/m4a_encoder.h"

#include "services/media_codecs.h"

#include <stdexcept>

namespace norvel {

M4aEncoder::M4aEncoder() = default;
M4aEncoder::~M4aEncoder() = default; // the backend closes an open file

void M4aEncoder::open(const QString &path, int sampleRate, int channels, int bitRate)
{
    if (!m_impl) {
        QString error;
        MediaCodecs *codecs = MediaCodecs::get(&error);
        if (!codecs)
            throw std::runtime_error(("No AAC encoder available: " + error).toStdString());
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
    if (m_impl)
        m_impl->write(samples, frames);
}

void M4aEncoder::flush()
{
    if (m_impl)
        m_impl->flush();
}

void M4aEncoder::close()
{
    if (m_impl)
        m_impl->close();
}

} // namespace norvel
