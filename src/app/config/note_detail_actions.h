#pragma once

#include "core/utils/provider_container.h"
#include "data/models/meeting_note.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

namespace norvel {

// Work the note detail screen hands to other parts of the program. Each is empty until the part that
// does it is wired in; the screen then says the action is not available rather than pretending.
struct NoteDetailActions
{
    // Runs a cloud sync of the signed-in account; the error text on failure, nothing on success.
    std::function<QCoro::Task<std::optional<QString>>()> sync;
};
inline const Provider<NoteDetailActions> noteDetailActionsProvider{
    "noteDetailActionsProvider", [](ProviderContainer &) { return std::make_shared<NoteDetailActions>(); }};

} // namespace norvel
