#pragma once

#include <QCoro/QCoroTask>

namespace norvel {

// Monthly usage counters; one process-wide instance that outlives the provider container.
class UsageService
{
public:
    static UsageService &instance();

    // Reads the local and the cloud record once; force reads again.
    QCoro::Task<void> load(bool force = false);

    bool isLoaded = false;

private:
    UsageService() = default;
};

} // namespace norvel
