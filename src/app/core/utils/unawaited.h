#pragma once

#include "core/utils/log.h"

#include <QCoro/QCoroTask>

#include <exception>

namespace norvel {

// Lets a task run on without anyone waiting for it. The task handles its own failures; one that still
// escapes ends here, logged.
inline QCoro::Task<void> unawaited(QCoro::Task<void> task)
{
    try {
        // Named before it is awaited: GCC 12 mishandles temporaries inside a co_await.
        auto running = std::move(task);
        co_await std::move(running);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[Task] A task nobody waits for failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        logLine(QStringLiteral("[Task] A task nobody waits for failed: unknown error"));
    }
}

} // namespace norvel
