#pragma once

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
            return {QColor::fromRgba(0xFFFEF3C7), QColor::fromRgba(0xFF92400E), QStringLiteral("warning")};
        case AdminNoticeSeverity::critical:
            return {QColor::fromRgba(0xFFFEE2E2), QColor::fromRgba(0xFFB91C1C), QStringLiteral("error")};
        case AdminNoticeSeverity::info:
            break;
        }
        return {QColor::fromRgba(0xFFDBEAFE), QColor::fromRgba(0xFF1E40AF), QStringLiteral("info")};
    }
};

} // namespace norvel
