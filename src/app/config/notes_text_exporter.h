#pragma once

#include "core/l10n/app_tr.h"
#include "core/utils/provider_container.h"
#include "data/models/meeting_note.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <stdexcept>

namespace norvel {

// Shares notes as one text file (one note as its own file). Until the export service is wired in
// here, sharing fails with a message the library shows after "Export failed: ".
struct NotesTextExporter
{
    std::function<QCoro::Task<void>(QList<MeetingNote> notes)> shareNotesAsTextFile;
};

inline const Provider<NotesTextExporter> notesTextExporterProvider{
    "notesTextExporterProvider", [](ProviderContainer &) {
        return std::make_shared<NotesTextExporter>(NotesTextExporter{[](QList<MeetingNote>) -> QCoro::Task<void> {
            throw std::runtime_error(AppTr::t(QStringLiteral("notAvailableYet")).toStdString());
            co_return;
        }});
    }};

} // namespace norvel
