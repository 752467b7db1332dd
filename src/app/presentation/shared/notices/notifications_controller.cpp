/*
 * Links the notifications screen to its collaborators. It reads the notice history and the UI
 * language straight from their notifiers and merges both change signals into one. Opening a link
 * is handed to AdminNoticeService with the injected URL launcher.
 */
#include "presentation/shared/notices/notifications_controller.h"

#include "core/l10n/app_locale_notifier.h"
#include "services/admin_notice_service.h"

namespace norvel {

NotificationsController::NotificationsController(NotificationsCollaborators with, QObject *parent)
    : QObject(parent), m_with(std::move(with))
{
    // Both sources forward to the same signal, so a listener cannot tell which one changed and
    // must re-read both.
    connect(&m_with.history(), &NotifierBase::changed, this, &NotificationsController::changed);
    connect(&m_with.locale(), &NotifierBase::changed, this, &NotificationsController::changed);
}

const AsyncValue<QList<AdminNotice>> &NotificationsController::history() const
{
    return m_with.history().state();
}

QString NotificationsController::lang() const
{
    return m_with.locale().state();
}

void NotificationsController::openLink(const QString &url)
{
    // The result of the launch is of no interest here.
    AdminNoticeService::openAction(url, m_with.urlLauncher());
}

} // namespace norvel
