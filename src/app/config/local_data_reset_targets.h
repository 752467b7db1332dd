#pragma once

#include "core/utils/provider_container.h"
#include "services/local_data_reset_service.h"

namespace norvel {

// The wipe's targets in this container. Providers nobody has created yet are left alone.
LocalDataResetService::Targets localDataResetTargets(ProviderContainer &container);
// The copies of damaged files kept aside beside the notes (the note file, its twin, the reminders): the
// wipe erases them with the notes.
QStringList keptAsideCopies(ProviderContainer &container);

} // namespace norvel
