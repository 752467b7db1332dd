#pragma once

#include "core/utils/stored_setting_notifier.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace norvel {

// One reminder's switch: the stored on/off choice, and the reminder scheduled or cancelled to match.
// Off until the stored text reads exactly "true".
class ReminderSwitchNotifier : public StoredSettingNotifier<bool>
{
public:
    using Operation = std::function<QCoro::Task<void>()>;

    // Publishes the flipped state at once, stores it, then schedules or cancels. A failure of the last
    // step reaches the caller with the new state already published and stored.
    [[nodiscard]] QCoro::Task<void> toggle();

protected:
    ReminderSwitchNotifier(QString key, Operation schedule, Operation cancel);

private:
    Operation m_schedule;
    Operation m_cancel;
};

} // namespace norvel
