#pragma once

#include "config/cloud_providers.h"
#include "core/utils/provider_container.h"
#include "services/problem_report_service.h"

namespace norvel {

// Problem reports go to the default app's document store.
inline const Provider<ProblemReportService> problemReportServiceProvider{
    "problemReportServiceProvider",
    [](ProviderContainer &c) { return std::make_shared<ProblemReportService>(c.read(documentStoreProvider)); }};

} // namespace norvel
