#pragma once

#include "core/theme/app_colors.h"
#include "services/admin_notice.h"

#include <QColor>
#include <QString>

namespace norvel {

// The colours and icon of a notice severity; the same in the light and the dark theme.
struct NoticePalette
{
    QColor background;
    QColor foreground;
    QString icon;

    static NoticePalette of(AdminNoticeSeverity severity)
    {
        switch (severity) {
        case AdminNoticeSeverity::warning:
            return {QColor::fromRgba(AppColors::amber100), QColor::fromRgba(AppColors::amber800),
                    QStringLiteral("warning")};
        case AdminNoticeSeverity::critical:
            return {QColor::fromRgba(AppColors::red100), QColor::fromRgba(AppColors::red700), QStringLiteral("error")};
        case AdminNoticeSeverity::info:
            break;
        }
        return {QColor::fromRgba(AppColors::blue100), QColor::fromRgba(AppColors::blue800), QStringLiteral("info")};
    }
};

} // namespace norvel
