#pragma once

#include <QCoro/QCoroTask>

namespace norvel {

// Lets a task run on without anyone waiting for it; its failure ends here.
inline QCoro::Task<void> unawaited(QCoro::Task<void> task)
{
    try {
        // Named before it is awaited: GCC 12 mishandles temporaries inside a co_await.
        auto running = std::move(task);
        co_await std::move(running);
    } catch (...) {
    }
}

} // namespace norvel
