/*
 * Keeps the dismissed notice ids as a stored setting. The parser turns the comma-joined text into
 * a list with empty pieces and duplicates dropped, and add waits until the stored value has loaded
 * before it changes anything.
 */
#include "config/admin_notice_dismissed_notifier.h"

#include "core/utils/preference_keys.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace norvel {

AdminNoticeDismissedNotifier::AdminNoticeDismissedNotifier()
    : StoredSettingNotifier<QStringList>(QStringList(), PrefKeys::dismissedNoticeIds,
                                         Parser([](const QString &s) -> std::optional<QStringList> {
                                             QStringList ids;
                                             // For example "a,,b,a" parses to [a, b]:
                                             // SkipEmptyParts drops the empty piece, and the
                                             // contains check keeps only the first a.
                                             for (const QString &id : s.split(QLatin1Char(','), Qt::SkipEmptyParts))
                                                 if (!ids.contains(id))
                                                     ids.append(id);
                                             return ids;
                                         }))
{ }

QCoro::Task<void> AdminNoticeDismissedNotifier::add(QString id)
{
    QPointer<AdminNoticeDismissedNotifier> self(this);
    if (!isLoaded()) {
        co_await qCoro(this, &NotifierBase::loaded);
        // If the notifier was destroyed during the wait, stop before touching its state.
        if (!self)
            co_return;
    }
    QStringList next = state();
    if (!next.contains(id))
        next.append(id);
    const QString stored = next.join(QLatin1Char(','));
    co_await publishAndStore(std::move(next), stored);
}

} // namespace norvel
