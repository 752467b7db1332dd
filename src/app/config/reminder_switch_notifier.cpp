#include "config/reminder_switch_notifier.h"

namespace norvel {

ReminderSwitchNotifier::ReminderSwitchNotifier(QString key, Operation schedule, Operation cancel)
    : StoredSettingNotifier<bool>(false, std::move(key), Parser([](const QString &s) -> std::optional<bool> {
                                      return s == QStringLiteral("true");
                                  })),
      m_schedule(std::move(schedule)),
      m_cancel(std::move(cancel))
{ }

QCoro::Task<void> ReminderSwitchNotifier::toggle()
{
    const bool on = !state();
    // Copied before the first await: the notifier may be rebuilt (a sign-out wipe) while it waits.
    const Operation operation = on ? m_schedule : m_cancel;
    auto storing = publishAndStore(on, on ? QStringLiteral("true") : QStringLiteral("false"));
    co_await std::move(storing);
    auto applying = operation();
    co_await std::move(applying);
}

} // namespace norvel
