#pragma once

#include "config/share_providers.h"
#include "core/utils/provider_container.h"
#include "data/models/meeting_note.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace norvel {

// Shares notes as one text file (one note as its own file); a failure throws with the text the library
// shows after "Export failed: ". Tests replace it.
struct NotesTextExporter
{
    std::function<QCoro::Task<void>(QList<MeetingNote> notes)> shareNotesAsTextFile;
};

inline const Provider<NotesTextExporter> notesTextExporterProvider{
    "notesTextExporterProvider", [](ProviderContainer &c) {
        return std::make_shared<NotesTextExporter>(NotesTextExporter{[&c](QList<MeetingNote> notes) {
            return c.read(shareServiceProvider).shareNotesAsTextFile(std::move(notes));
        }});
    }};

} // namespace norvel
