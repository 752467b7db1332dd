#pragma once

#include "core/utils/date_time.h"
#include "core/utils/provider_container.h"
#include "data/models/meeting_note.h"
#include "services/background_processing_notifier.h"
#include "services/home_widget_service.h"
#include "services/job_services.h"

#include <functional>
#include <memory>

namespace norvel {

// The job bodies' collaborators, read from the container at every use.
JobServices::Collaborators jobCollaborators(ProviderContainer &container);

// The runner wired to the note store, the job bodies and the completion services. `services` makes the
// job bodies' view of the rest of the program for each job; by default the real services.
std::shared_ptr<BackgroundProcessingNotifier> makeBackgroundProcessingNotifier(
    ProviderContainer &container, std::function<std::shared_ptr<JobServices>()> services = {});

// Home-screen widget data from the live notes (newest first) at the given local time.
HomeWidgetService::WidgetData processingWidgetData(const QList<MeetingNote> &liveNotes, const DateTime &nowLocal);

// The one queue of background jobs.
inline const Provider<BackgroundProcessingNotifier> backgroundProcessingProvider{
    "backgroundProcessingProvider", [](ProviderContainer &c) { return makeBackgroundProcessingNotifier(c); }};

} // namespace norvel
