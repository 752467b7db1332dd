#include "core/utils/log.h"

#include <QDebug>
#include <QMutex>

namespace norvel {

namespace {
QMutex &sinkMutex()
{
    static QMutex m;
    return m;
}
LogSink &sinkRef()
{
    static LogSink s;
    return s;
}
} // namespace

void logLine(const QString &line)
{
    qInfo().noquote() << line;
    LogSink sink;
    {
        QMutexLocker lock(&sinkMutex());
        sink = sinkRef();
    }
    if (sink)
        sink(line);
}

LogSink setLogSink(LogSink sink)
{
    QMutexLocker lock(&sinkMutex());
    LogSink old = std::move(sinkRef());
    sinkRef() = std::move(sink);
    return old;
}

} // namespace norvel
