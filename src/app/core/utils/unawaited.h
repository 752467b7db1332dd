#pragma once

#include "core/utils/crash_reporter.h"

#include <QCoro/QCoroTask>
#include <exception>

namespace norvel {

// Lets a task run on without anyone waiting for it; its failure ends here, recorded as a crash report
// (an uncaught asynchronous error) when crash reporting is on.
inline QCoro::Task<void> unawaited(QCoro::Task<void> task)
{
    try {
        // Named before it is awaited: GCC 12 mishandles temporaries inside a co_await.
        auto running = std::move(task);
        co_await std::move(running);
    } catch (const std::exception &e) {
        CrashReporter::recordError(QStringLiteral("uncaught asynchronous error"), QString::fromUtf8(e.what()));
    } catch (...) {
        CrashReporter::recordError(QStringLiteral("uncaught asynchronous error"), QStringLiteral("unknown exception"));
    }
}

} // namespace norvel
