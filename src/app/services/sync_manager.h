#pragma once

#include <QCoro/QCoroTask>

namespace norvel {

// Runs the automatic cloud sync when it is due.
class SyncManager
{
public:
    // Completes at once.
    [[nodiscard]] static QCoro::Task<void> initialize();
    // Never raises; finishes at once unless a user is signed in and a sync is due.
    [[nodiscard]] static QCoro::Task<void> syncIfNeeded(bool signedIn);
};

} // namespace norvel
