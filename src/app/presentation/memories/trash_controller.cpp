/*
 * Runs the trash page's actions against the shared note list and reports every change through the
 * single changed signal. The destructive actions first ask the UI to confirm. After the answer,
 * they recheck that the controller still exists and is not busy, since either can change while the
 * question is open. Only emptyTrash sets the busy flag, and restore and deletePermanently return
 * early while it is set.
 */
#include "presentation/memories/trash_controller.h"

#include "core/l10n/app_tr.h"
#include "core/utils/unawaited.h"
#include "data/repositories/meeting_notes_notifier.h"
#include "presentation/memories/trash_ui.h"

#include <QPointer>
#include <QTimer>

namespace norvel {

namespace {

QString titleOf(const MeetingNote &note)
{
    // A missing or empty title falls back to the localised untitled text.
    return note.title() && !note.title()->isEmpty() ? *note.title() : AppTr::t(QStringLiteral("untitledMeeting"));
}

} // namespace

TrashController::TrashController(TrashCollaborators with, TrashUi &ui, QObject *parent)
    : QObject(parent), m_with(std::move(with)), m_ui(ui)
{
    followNotes();
}

void TrashController::followNotes()
{
    // Follows the note list, also when the local wipe replaces it.
    MeetingNotesNotifier &list = notes();
    connect(&list, &NotifierBase::changed, this, &TrashController::changed);
    // A note deleted for good leaves the live list as it was, so that alone would not redraw the page.
    connect(&list, &MeetingNotesNotifier::trashChanged, this, &TrashController::changed);
    // When the list object goes away, following resumes on the next event-loop turn, once notes()
    // can hand back the replacement. Emitting changed then redraws the page from the new list.
    connect(&list, &QObject::destroyed, this, [this] {
        QTimer::singleShot(0, this, [this] {
            followNotes();
            Q_EMIT changed();
        });
    });
}

MeetingNotesNotifier &TrashController::notes()
{
    return m_with.notes();
}

QList<MeetingNote> TrashController::trashed()
{
    return notes().listDeleted();
}

void TrashController::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT changed();
}

void TrashController::restore(const MeetingNote &note)
{
    // A note without an id cannot be addressed, so it is ignored.
    if (m_busy || !note.id())
        return;
    unawaited(notes().restoreNote(*note.id())); // not awaited: the snack bar shows at once
    m_ui.showSnack(AppTr::t(QStringLiteral("noteRestored")));
}

QCoro::Task<void> TrashController::deletePermanently(MeetingNote note)
{
    if (m_busy || !note.id())
        co_return;
    // The QPointer detects that the controller was destroyed during an await. Without it, the
    // resumed coroutine would touch freed members.
    QPointer<TrashController> self(this);
    auto asking = m_ui.confirmDestructive(AppTr::t(QStringLiteral("deletePermanently")), titleOf(note));
    const bool ok = co_await std::move(asking);
    // busy is checked again because emptying may have started while the confirmation was open.
    if (!self || !ok || m_busy)
        co_return;
    auto deleting = notes().permanentDeleteNote(*note.id());
    co_await std::move(deleting);
    if (self)
        m_ui.showSnack(AppTr::t(QStringLiteral("noteDeletedPermanently")));
}

QCoro::Task<void> TrashController::emptyTrash()
{
    if (m_busy)
        co_return;
    QPointer<TrashController> self(this);
    auto asking = m_ui.confirmDestructive(AppTr::t(QStringLiteral("emptyTrash")),
                                          AppTr::t(QStringLiteral("emptyTrashConfirm")));
    const bool ok = co_await std::move(asking);
    if (!self || !ok || m_busy)
        co_return;
    // setBusy emits changed both times, so the page disables its actions for the whole emptying
    // and re-enables them afterwards.
    setBusy(true);
    auto emptying = notes().emptyTrash();
    co_await std::move(emptying);
    if (!self)
        co_return;
    setBusy(false);
    m_ui.showSnack(AppTr::t(QStringLiteral("trashEmptied")));
}

} // namespace norvel
