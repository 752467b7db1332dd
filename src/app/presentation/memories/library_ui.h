#pragma once

#include "data/models/meeting_note.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace norvel {

// What the notes library asks of the screen: its dialogs, snack bars and pages. The screen answers
// with widgets; tests answer directly.
class LibraryUi
{
public:
    virtual ~LibraryUi() = default;

    // The "Add a tag" dialog: the text entered, or none when cancelled or dismissed.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> askTag() = 0;
    // "Delete notes?" for count notes: true delete, false cancel, none dismissed.
    [[nodiscard]] virtual QCoro::Task<std::optional<bool>> confirmBatchDelete(int count) = 0;
    // "Remove tag from all notes?": true remove, false cancel, none dismissed.
    [[nodiscard]] virtual QCoro::Task<std::optional<bool>> confirmRemoveTag(QString tag, int count) = 0;
    // Closes the all-tags sheet when it is open.
    virtual void closeTagSheet() = 0;

    enum class Snack { standard, floating2s, floating3s };
    virtual void showSnack(const QString &text, Snack kind) = 0;

    // The sync-language sheet over these notes: the codes to upload, or none when it was dismissed.
    [[nodiscard]] virtual QCoro::Task<std::optional<QStringList>> pickSyncLanguages(QList<MeetingNote> notes) = 0;

    virtual void openNote(const QString &id) = 0;
    virtual void openTrash() = 0;
};

} // namespace norvel
