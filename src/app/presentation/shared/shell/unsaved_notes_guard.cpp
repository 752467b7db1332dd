/*
 * Holds a window's close while changes to the notes, typed edits or a recording are still open,
 * and closes the window itself once they are settled. eventFilter() refuses such a close and
 * starts closeWhenSaved(). That coroutine settles the edits, saves through saveOrAsk(), ends a
 * recording and saves again, then closes the window anew with m_letClose set so the filter lets
 * that close through. m_busy keeps further close requests from starting a second flow while one
 * runs. The question is put by m_ask: the themed dialog unless setAsk() replaces it.
 */
#include "presentation/shared/shell/unsaved_notes_guard.h"

#include "core/l10n/app_tr.h"
#include "core/utils/log.h"
#include "core/utils/unawaited.h"
#include "data/repositories/meeting_note_repository.h"
#include "presentation/shared/kit/themed_dialog.h"
#include "presentation/shared/notices/save_failure_strip.h"

#include <QCloseEvent>

namespace norvel {

UnsavedNotesGuard::UnsavedNotesGuard(MeetingNoteRepository &repository, QObject *parent)
    : QObject(parent), m_repository(repository), m_ask(&UnsavedNotesGuard::askWithDialog)
{ }

void UnsavedNotesGuard::watch(QWidget *window)
{
    window->installEventFilter(this);
}

bool UnsavedNotesGuard::eventFilter(QObject *watched, QEvent *event)
{
    // Closes pass untouched while the guard's own close runs, or when nothing is open: no unsaved
    // notes, no pending edits and no recording.
    if (event->type() != QEvent::Close || m_letClose
        || (!m_repository.hasUnsavedChanges() && !editsPending() && !recording()))
        return QObject::eventFilter(watched, event);
    auto *window = qobject_cast<QWidget *>(watched);
    if (!window)
        return QObject::eventFilter(watched, event);
    // Ignoring the event and returning true refuses the close; the window stays open until the
    // coroutine closes it.
    event->ignore();
    // While a flow runs, further closes are refused without starting another.
    if (!m_busy)
        unawaited(closeWhenSaved(QPointer<QWidget>(window)));
    return true;
}

QCoro::Task<void> UnsavedNotesGuard::closeWhenSaved(QPointer<QWidget> window)
{
    // The guard or the window may be destroyed during any await; after each one the flow checks
    // both and returns without touching members.
    QPointer<UnsavedNotesGuard> self(this);
    m_busy = true;
    if (editsPending()) {
        auto settling = m_work.settleEdits();
        const bool go = co_await std::move(settling);
        if (!self || !window)
            co_return;
        // The user chose to stay with the edits, so m_busy is cleared and the next close asks
        // again.
        if (!go) {
            m_busy = false;
            co_return;
        }
    }
    auto saving = saveOrAsk(window);
    Outcome outcome = co_await std::move(saving);
    if (!self || !window)
        co_return;
    // A recording goes on until quitting is settled; torn down under way, the recorder would lose the end
    // of its file.
    if (outcome != Outcome::stay && recording()) {
        auto ending = m_work.endRecording();
        co_await std::move(ending);
        if (!self || !window)
            co_return;
        // The live speech mode ends as a note of its own.
        if (outcome == Outcome::saved) {
            auto savingNote = saveOrAsk(window);
            outcome = co_await std::move(savingNote);
            if (!self || !window)
                co_return;
        }
    }
    m_busy = false;
    // On stay the window remains open, and m_busy is cleared so that a later close starts over.
    if (outcome == Outcome::stay)
        co_return;
    // Queued: when every step above finished at once, this still runs inside the close being refused,
    // and a window already closing ignores a second close.
    QMetaObject::invokeMethod(
        this,
        [this, window] {
            if (!window)
                return;
            // Set only for this one close() call, so only the guard's own close passes the filter.
            m_letClose = true;
            window->close();
            m_letClose = false;
        },
        Qt::QueuedConnection);
}

QCoro::Task<UnsavedNotesGuard::Outcome> UnsavedNotesGuard::saveOrAsk(QPointer<QWidget> window)
{
    QPointer<UnsavedNotesGuard> self(this);
    auto saving = m_repository.saveAgain();
    const bool saved = co_await std::move(saving);
    // With the guard or the window gone, stay makes the caller close nothing.
    if (!self || !window)
        co_return Outcome::stay;
    if (saved)
        co_return Outcome::saved;
    const auto failure = m_repository.saveFailure();
    const QString reason
        = failure ? SaveFailureStrip::reasonText(*failure) : AppTr::t(QStringLiteral("notesFileUnreadReason"));
    logLine(QStringLiteral("[Repo] Unsaved changes at quit: ") + reason);
    auto asking = m_ask(window, reason);
    const bool quit = co_await std::move(asking);
    co_return quit ? Outcome::quitAnyway : Outcome::stay;
}

QCoro::Task<bool> UnsavedNotesGuard::askWithDialog(QWidget *window, QString reason)
{
    auto asking = showConfirmDialog(
        window,
        {
            .title = AppTr::t(QStringLiteral("quitUnsavedTitle")),
            .message = AppTr::t(QStringLiteral("quitUnsavedBody"), {{QStringLiteral("reason"), reason}}),
            .cancelText = AppTr::t(QStringLiteral("keepOpen")),
            .confirmText = AppTr::t(QStringLiteral("quitAnyway")),
            .destructive = true,
        });
    const std::optional<bool> answer = co_await std::move(asking);
    // A dialog dismissed without an answer counts as staying.
    co_return answer.value_or(false);
}

} // namespace norvel
