#pragma once

#include "core/utils/provider_container.h"
#include "data/repositories/meeting_note_repository.h"
#include "data/repositories/meeting_notes_notifier.h"

namespace norvel {

// The one note store; created on first use and never disposed before the container.
inline const Provider<MeetingNoteRepository> meetingNoteRepositoryProvider{
    "meetingNoteRepositoryProvider",
    [](ProviderContainer &) { return std::make_shared<MeetingNoteRepository>(); }};

// The live note list every view watches.
inline const Provider<MeetingNotesNotifier> meetingNotesProvider{
    "meetingNotesProvider", [](ProviderContainer &c) {
        auto n = std::make_shared<MeetingNotesNotifier>(c);
        n->build();
        return n;
    }};

} // namespace norvel
