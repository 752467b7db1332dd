#include "services/home_widget_service.h"

#include "core/utils/log.h"
#include "core/utils/platform_channels.h"

namespace norvel {

QCoro::Task<void> HomeWidgetService::save(QString key, QVariant value)
{
    QVariantMap args;
    args.insert(QStringLiteral("id"), key);
    args.insert(QStringLiteral("data"), value);
    co_await PlatformChannels::instance().invoke(channel(), QStringLiteral("saveWidgetData"), args);
}

QCoro::Task<void> HomeWidgetService::refresh()
{
    QVariantMap args;
    args.insert(QStringLiteral("iOSName"), QStringLiteral("NorvelWidget"));
    args.insert(QStringLiteral("androidName"), QStringLiteral("NorvelWidgetProvider"));
    co_await PlatformChannels::instance().invoke(channel(), QStringLiteral("updateWidget"), args);
}

QCoro::Task<void> HomeWidgetService::updateWidgetData(WidgetData d)
{
    co_await save(QStringLiteral("totalRecordings"), d.totalRecordings);
    co_await save(QStringLiteral("totalDuration"), d.totalDuration);
    co_await save(QStringLiteral("lastRecordingTitle"),
                  d.lastRecordingTitle.value_or(QStringLiteral("No recordings yet")));
    co_await save(QStringLiteral("lastRecordingDate"), d.lastRecordingDate.value_or(QString()));
    co_await save(QStringLiteral("isRecording"), false);
    co_await save(QStringLiteral("lastNoteSummary"), d.lastNoteSummary.value_or(QString()));
    co_await save(QStringLiteral("lastNoteCategory"), d.lastNoteCategory.value_or(QStringLiteral("other")));
    co_await save(QStringLiteral("lastNoteActions"), d.lastNoteActions.value_or(0));
    co_await save(QStringLiteral("lastNoteDecisions"), d.lastNoteDecisions.value_or(0));
    co_await save(QStringLiteral("lastNoteDuration"), d.lastNoteDuration);
    co_await save(QStringLiteral("weeklyActivity"), d.weeklyActivity);
    co_await refresh();
    logLine(QStringLiteral("[HomeWidget] Data updated: ") + QString::number(d.totalRecordings)
            + QStringLiteral(" recordings"));
}

QCoro::Task<void> HomeWidgetService::updateNoticeData(std::optional<QString> id, std::optional<QString> title,
                                                      std::optional<QString> body, QString severity)
{
    co_await save(QStringLiteral("noticeId"), id.value_or(QString()));
    co_await save(QStringLiteral("noticeTitle"), title.value_or(QString()));
    co_await save(QStringLiteral("noticeBody"), body.value_or(QString()));
    co_await save(QStringLiteral("noticeSeverity"), severity);
    co_await refresh();
    logLine(QStringLiteral("[HomeWidget] Notice updated: ")
            + (title && !title->isEmpty() ? *title : QStringLiteral("(cleared)")));
}

} // namespace norvel
