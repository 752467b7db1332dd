#pragma once

#include "core/utils/stored_setting_notifier.h"

#include <QStringList>

namespace norvel {

// The ids of the admin notices dismissed on this device, in the order they were dismissed; stored under
// dismissed_notice_ids joined with ",". Empty until the stored ids are read. The ids only grow; the local
// data wipe deletes the key and rebuilds this notifier.
class AdminNoticeDismissedNotifier final : public StoredSettingNotifier<QStringList>
{
public:
    AdminNoticeDismissedNotifier();

    bool contains(const QString &id) const { return state().contains(id); }
    // Publishes the id at once, then stores the ids. Waits for the stored ids first, so an early
    // dismissal keeps the ones dismissed before.
    [[nodiscard]] QCoro::Task<void> add(QString id);
};

} // namespace norvel
