#include "services/usage_service.h"

namespace norvel {

UsageService &UsageService::instance()
{
    static UsageService service;
    return service;
}

QCoro::Task<void> UsageService::load(bool force)
{
    if (isLoaded && !force)
        co_return;
    isLoaded = true;
}

} // namespace norvel
