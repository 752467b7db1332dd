/*
 * Connects the shell's notice banner and feedback bubble to the notifiers and services in
 * ShellCollaborators, and turns changes in those notifiers and in the note repository into the
 * controller's own signals. Each bind method connects first and then pushes the current state
 * once, so a widget is correct from the start without waiting for a change. watch() sets up the
 * plain forwarding connections.
 */
#include "presentation/shared/shell/shell_controller.h"

#include "config/admin_notice_banner_list_notifier.h"
#include "config/connectivity_notifier.h"
#include "config/feedback_bubble_visible_notifier.h"
#include "config/force_update_provider.h"
#include "config/requested_tab_notifier.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/utils/deployment.h"
#include "core/utils/url_launcher.h"
#include "data/repositories/meeting_note_repository.h"
#include "presentation/shared/notices/admin_notice_banner.h"
#include "presentation/shared/notices/feedback_bubble.h"
#include "services/admin_notice_service.h"

#include <QUrl>

namespace norvel {

ShellController::ShellController(ShellCollaborators with, QObject *parent) : QObject(parent), m_with(std::move(with))
{ }

NoticeActions ShellController::noticeActions() const
{
    const ShellCollaborators &with = m_with;
    NoticeActions actions;
    actions.dismiss = with.dismissNotice;
    // The lambda captures a copy of the launcher getter instead of the controller, and asks for
    // the launcher only when a link is actually opened.
    actions.openLink = [launcher = with.urlLauncher](QString url) {
        // The result of the launch is of no interest here.
        AdminNoticeService::openAction(url, launcher());
    };
    return actions;
}

void ShellController::bindNoticeBanner(AdminNoticeBanner *banner)
{
    AdminNoticeBannerListNotifier &list = m_with.noticeBannerList();
    AppLocaleNotifier &locale = m_with.locale();
    // The banner is the context object of both connections, so Qt drops them when the banner is
    // destroyed.
    const auto show = [banner, l = &list, lang = &locale] { banner->setNotices(l->state(), lang->state()); };
    connect(&list, &NotifierBase::changed, banner, show);
    connect(&locale, &NotifierBase::changed, banner, show);
    show();
}

void ShellController::bindFeedbackBubble(FeedbackBubble *bubble)
{
    FeedbackBubbleVisibleNotifier &visible = m_with.feedbackBubble();
    const auto show = [bubble, v = &visible] { bubble->setAsking(v->asking()); };
    connect(&visible, &NotifierBase::changed, bubble, show);
    show();
    bubble->setFeedbackSender(m_with.sendFeedback);
    // An answered sheet makes the cadence notifier read itself again; its change then reaches
    // setAsking through the connection above.
    connect(bubble, &FeedbackBubble::feedbackAnswered, &visible, &FeedbackBubbleVisibleNotifier::refresh);
    connect(bubble, &FeedbackBubble::quickActionChosen, this, [this](FeedbackBubble::QuickAction action) {
        // Only the FAQ action is acted on here; every other quick action is ignored by this
        // controller.
        if (action == FeedbackBubble::QuickAction::faq)
            m_with.urlLauncher().openUrl(QUrl(Deployment::get().siteUrl));
    });
}

void ShellController::watch()
{
    auto &requested = m_with.requestedTab();
    connect(&requested, &NotifierBase::changed, this, [this, r = &requested] {
        const int value = r->state();
        // A negative state carries no request. A real request is emitted once and then cleared
        // from the notifier.
        if (value < 0)
            return;
        Q_EMIT tabRequested(value);
        r->clear();
    });
    connect(&m_with.forceUpdateRequired(), &NotifierBase::changed, this, &ShellController::forceUpdateRequiredChanged);
    connect(&m_with.connectivity(), &NotifierBase::changed, this, &ShellController::offlineChanged);
    auto &repository = m_with.notes();
    connect(&repository, &MeetingNoteRepository::saveFailureChanged, this, &ShellController::saveFailureChanged);
    connect(&repository, &MeetingNoteRepository::noteFileKeptAside, this, &ShellController::noteFileKeptAside);
    connect(&m_with.locale(), &NotifierBase::changed, this, &ShellController::localeChanged);
}

bool ShellController::offline() const
{
    // Connectivity is an optional. Both nullopt (no probe answer yet) and true give false here;
    // only a stored false reads as offline.
    return m_with.connectivity().state() == std::optional<bool>(false);
}

bool ShellController::forceUpdateRequired() const
{
    return m_with.forceUpdateRequired().state();
}

} // namespace norvel
