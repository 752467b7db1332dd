/*
 * Writes each log line to Qt's info output and to one optional sink that can be replaced at run
 * time. The sink is copied under the mutex and called outside it, so a sink may log or replace the
 * sink without deadlock. A line already in flight may still reach the sink that was just replaced.
 */
#include "core/utils/log.h"

#include <QDebug>
#include <QMutex>

#include <exception>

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

// Must be called inside a catch block: the bare throw rethrows the exception being handled so its
// message can be read.
void logCaught(const QString &prefix)
{
    try {
        throw;
    } catch (const std::exception &e) {
        logLine(prefix + QString::fromUtf8(e.what()));
    } catch (...) {
        logLine(prefix + QStringLiteral("unknown error"));
    }
}

LogSink setLogSink(LogSink sink)
{
    QMutexLocker lock(&sinkMutex());
    LogSink old = std::move(sinkRef());
    sinkRef() = std::move(sink);
    return old;
}

} // namespace norvel
