#pragma once

#include "core/utils/crash_reporter.h"
#include "core/utils/log.h"
#include "core/utils/platform_channels.h"

#include <QCoro/QCoroTask>

#include <exception>

namespace norvel {

// Lets a task run on without anyone waiting for it. The task handles its own failures; one that still
// escapes ends here, logged, and recorded as a crash report (an uncaught asynchronous error) when crash
// reporting is on; a platform service the host lacks is only logged.
inline QCoro::Task<void> unawaited(QCoro::Task<void> task)
{
    try {
        // Named before it is awaited: GCC 12 mishandles temporaries inside a co_await.
        auto running = std::move(task);
        co_await std::move(running);
    } catch (const PlatformServiceMissingException &e) {
        logLine(QStringLiteral("[Task] Not available on this host: ") + QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        const QString what = QString::fromUtf8(e.what());
        logLine(QStringLiteral("[Task] A task nobody waits for failed: ") + what);
        CrashReporter::recordError(QStringLiteral("uncaught asynchronous error"), what);
    } catch (...) {
        logLine(QStringLiteral("[Task] A task nobody waits for failed: unknown error"));
        CrashReporter::recordError(QStringLiteral("uncaught asynchronous error"), QStringLiteral("unknown exception"));
    }
}

} // namespace norvel
