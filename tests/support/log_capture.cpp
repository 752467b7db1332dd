/*
 * Swaps in a log sink that appends each line to m_lines, and puts the previous sink back on
 * destruction; every access to m_lines takes the mutex.
 */
#include "log_capture.h"

namespace norvel::test {

LogCapture::LogCapture()
{
    m_previous = setLogSink([this](const QString &line) {
        QMutexLocker lock(&m_mutex);
        m_lines << line;
    });
}

LogCapture::~LogCapture()
{
    setLogSink(m_previous);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

// A substring match here, unlike indexOf, which needs an exact line.
bool LogCapture::contains(const QString &text) const
{
    QMutexLocker lock(&m_mutex);
    for (const QString &l : m_lines)
        if (l.contains(text))
            return true;
    return false;
}

int LogCapture::indexOf(const QString &line) const
{
    QMutexLocker lock(&m_mutex);
    return m_lines.indexOf(line);
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}

} // namespace norvel::test
