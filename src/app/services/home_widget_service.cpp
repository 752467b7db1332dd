/*
 * Pushes widget values one key at a time to the platform store and asks for a redraw only after
 * all saves. Each save is awaited in order, so the first failing save stops the push before the
 * remaining keys, before updateWidget and before the log line. Both methods follow the same
 * save-then-redraw order.
 */
#include "services/home_widget_service.h"

#include "core/utils/log.h"

namespace norvel {

QCoro::Task<void> HomeWidgetService::updateWidgetData(WidgetData d)
{
    co_await m_platform.saveWidgetData(QStringLiteral("totalRecordings"), d.totalRecordings);
    co_await m_platform.saveWidgetData(QStringLiteral("totalDuration"), d.totalDuration);
    // Absent optional values get fixed defaults so every key is written on each push: this title,
    // empty dates and summaries, category "other", counts 0.
    co_await m_platform.saveWidgetData(QStringLiteral("lastRecordingTitle"),
                                       d.lastRecordingTitle.value_or(QStringLiteral("No recordings yet")));
    co_await m_platform.saveWidgetData(QStringLiteral("lastRecordingDate"), d.lastRecordingDate.value_or(QString()));
    // isRecording is written false on every push of widget data.
    co_await m_platform.saveWidgetData(QStringLiteral("isRecording"), false);
    co_await m_platform.saveWidgetData(QStringLiteral("lastNoteSummary"), d.lastNoteSummary.value_or(QString()));
    co_await m_platform.saveWidgetData(QStringLiteral("lastNoteCategory"),
                                       d.lastNoteCategory.value_or(QStringLiteral("other")));
    co_await m_platform.saveWidgetData(QStringLiteral("lastNoteActions"), d.lastNoteActions.value_or(0));
    co_await m_platform.saveWidgetData(QStringLiteral("lastNoteDecisions"), d.lastNoteDecisions.value_or(0));
    co_await m_platform.saveWidgetData(QStringLiteral("lastNoteDuration"), d.lastNoteDuration);
    co_await m_platform.saveWidgetData(QStringLiteral("weeklyActivity"), d.weeklyActivity);
    // The redraw comes last so the widget reads the full set of values just saved.
    co_await m_platform.updateWidget();
    logLine(QStringLiteral("[HomeWidget] Data updated: ") + QString::number(d.totalRecordings)
            + QStringLiteral(" recordings"));
}

QCoro::Task<void> HomeWidgetService::updateNoticeData(std::optional<QString> id, std::optional<QString> title,
                                                      std::optional<QString> body, QString severity)
{
    // Absent notice fields are saved as empty text, so a push without a notice overwrites the
    // previous one; the log says "(cleared)" when the title is absent or empty.
    co_await m_platform.saveWidgetData(QStringLiteral("noticeId"), id.value_or(QString()));
    co_await m_platform.saveWidgetData(QStringLiteral("noticeTitle"), title.value_or(QString()));
    co_await m_platform.saveWidgetData(QStringLiteral("noticeBody"), body.value_or(QString()));
    co_await m_platform.saveWidgetData(QStringLiteral("noticeSeverity"), severity);
    co_await m_platform.updateWidget();
    logLine(QStringLiteral("[HomeWidget] Notice updated: ")
            + (title && !title->isEmpty() ? *title : QStringLiteral("(cleared)")));
}

} // namespace norvel
