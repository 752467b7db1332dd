#pragma once

#include "services/home_widget_platform.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace norvel {

// Feeds the home-screen widget's data store. This host has no such store: every push fails at its first
// write with a missing-plug-in error, and callers do not wait for it.
class HomeWidgetService
{
public:
    explicit HomeWidgetService(HomeWidgetPlatform &platform) : m_platform(platform) { }

    struct WidgetData
    {
        int totalRecordings = 0;
        QString totalDuration;
        std::optional<QString> lastRecordingTitle;
        std::optional<QString> lastRecordingDate;
        std::optional<QString> lastNoteSummary;
        std::optional<QString> lastNoteCategory;
        std::optional<int> lastNoteActions;
        std::optional<int> lastNoteDecisions;
        QString lastNoteDuration;
        QString weeklyActivity;
    };
    [[nodiscard]] QCoro::Task<void> updateWidgetData(WidgetData data);
    [[nodiscard]] QCoro::Task<void> updateNoticeData(std::optional<QString> id, std::optional<QString> title,
                                                     std::optional<QString> body, QString severity);

private:
    HomeWidgetPlatform &m_platform;
};

} // namespace norvel
