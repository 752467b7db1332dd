#pragma once

#include "config/notifications_collaborators.h"
#include "core/utils/async_value.h"
#include "services/admin_notice.h"

#include <QObject>

namespace norvel {

// The notifications screen without widgets: the live notice history, the UI language, and a notice's link.
class NotificationsController : public QObject
{
    Q_OBJECT
public:
    explicit NotificationsController(NotificationsCollaborators with, QObject *parent = nullptr);

    const AsyncValue<QList<AdminNotice>> &history() const;
    QString lang() const;
    void openLink(const QString &url);

Q_SIGNALS:
    // The history or the UI language changed.
    void changed();

private:
    NotificationsCollaborators m_with;
};

} // namespace norvel
