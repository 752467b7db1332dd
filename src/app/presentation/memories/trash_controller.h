#pragma once

#include "config/trash_collaborators.h"
#include "data/models/meeting_note.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace norvel {

class MeetingNotesNotifier;
class TrashUi;

// The trash page's flows: restore, delete one for good, empty the trash. While the trash is being
// emptied every action is refused, so nothing restored or deleted meanwhile races the emptying.
class TrashController : public QObject
{
    Q_OBJECT
public:
    TrashController(TrashCollaborators with, TrashUi &ui, QObject *parent = nullptr);

    // The trashed notes, newest deletion first.
    QList<MeetingNote> trashed();
    bool busy() const { return m_busy; }

    void restore(const MeetingNote &note);
    [[nodiscard]] QCoro::Task<void> deletePermanently(MeetingNote note);
    [[nodiscard]] QCoro::Task<void> emptyTrash();

Q_SIGNALS:
    // The note list or the trash changed, or the busy flag did.
    void changed();

private:
    MeetingNotesNotifier &notes();
    void followNotes();
    void setBusy(bool busy);

    TrashCollaborators m_with;
    TrashUi &m_ui;
    bool m_busy = false;
};

} // namespace norvel
