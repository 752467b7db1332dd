#pragma once

#include "core/utils/provider_container.h"
#include "services/document_store.h"
#include "services/problem_report_service.h"

namespace norvel {

// Problem reports go to the default app's document store.
inline const Provider<ProblemReportService> problemReportServiceProvider{
    "problemReportServiceProvider",
    [](ProviderContainer &) { return std::make_shared<ProblemReportService>(DocumentStore::instance()); }};

} // namespace norvel
