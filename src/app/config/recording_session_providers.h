#pragma once

#include "core/utils/provider_container.h"
#include "services/recording_session_service.h"

#include <memory>

namespace norvel {

// The session service wired to the recorder, the stored recording settings, the note list, the usage
// counters and the processing queue.
std::shared_ptr<RecordingSessionService> makeRecordingSessionService(ProviderContainer &container);

inline const Provider<RecordingSessionService> recordingSessionProvider{
    "recordingSessionProvider", [](ProviderContainer &c) { return makeRecordingSessionService(c); }};

} // namespace norvel
