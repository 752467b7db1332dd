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
    if (event->type() != QEvent::Close || m_letClose || !m_repository.hasUnsavedChanges())
        return QObject::eventFilter(watched, event);
    auto *window = qobject_cast<QWidget *>(watched);
    if (!window)
        return QObject::eventFilter(watched, event);
    event->ignore();
    if (!m_busy)
        unawaited(closeWhenSaved(QPointer<QWidget>(window)));
    return true;
}

QCoro::Task<void> UnsavedNotesGuard::closeWhenSaved(QPointer<QWidget> window)
{
    QPointer<UnsavedNotesGuard> self(this);
    m_busy = true;
    auto saving = m_repository.saveAgain();
    const bool saved = co_await std::move(saving);
    if (!self || !window)
        co_return;
    if (!saved) {
        const auto failure = m_repository.saveFailure();
        const QString reason
            = failure ? SaveFailureStrip::reasonText(*failure) : AppTr::t(QStringLiteral("notesFileUnreadReason"));
        logLine(QStringLiteral("[Repo] Unsaved changes at quit: ") + reason);
        auto asking = m_ask(window, reason);
        const bool quit = co_await std::move(asking);
        if (!self || !window)
            co_return;
        if (!quit) {
            m_busy = false;
            co_return;
        }
    }
    m_busy = false;
    m_letClose = true;
    window->close();
    m_letClose = false;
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
    co_return answer.value_or(false);
}

} // namespace norvel
