#pragma once

#include "core/utils/provider_container.h"
#include "services/local_data_reset_service.h"

namespace norvel {

// The wipe's targets in this container. Providers nobody has created yet are left alone.
LocalDataResetService::Targets localDataResetTargets(ProviderContainer &container);

} // namespace norvel
