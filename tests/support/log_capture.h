#pragma once

#include "core/utils/log.h"

#include <QMutex>
#include <QStringList>

namespace norvel::test {

// Collects every log line written while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    QStringList lines() const;
    bool contains(const QString &text) const; // some line contains the text
    int indexOf(const QString &line) const; // index of the first line equal to it, -1 if none
    void clear();

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
    LogSink m_previous;
};

} // namespace norvel::test
