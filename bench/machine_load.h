#pragma once

// What the machine itself adds to a frame figure: the load average and the longest event-loop stall
// of an idle loop, printed beside the figures so a run on a busy machine can be read for what it is.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace norvel::bench {

// "1.23 0.98 0.80" from /proc/loadavg, or "?" where there is none.
inline QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() >= 3 ? parts[0] + ' ' + parts[1] + ' ' + parts[2] : QByteArray("?");
}

// The longest lateness of a 1 ms timer over ms milliseconds while the loop has nothing else to do.
// With work: the same probe while work runs on the same loop.
inline double longestStallMs(int ms)
{
    qint64 longestUs = 0;
    QElapsedTimer gap;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longestUs = std::max(longestUs, gap.nsecsElapsed() / 1000 - 1000);
        gap.restart();
    });
    gap.start();
    probe.start();
    QElapsedTimer span;
    span.start();
    while (span.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return longestUs / 1000.0;
}

// CPU time this thread has used, in milliseconds: beside a wall-clock figure it shows how much of a
// frame was our work and how much was waiting for a core.
inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

} // namespace norvel::bench
