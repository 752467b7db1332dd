#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace norvel {

// The auto-stop limits offered to the user, in order: translation key -> seconds.
inline const QList<QPair<QString, int>> &autoStopOptions()
{
    static const QList<QPair<QString, int>> options{
        {QStringLiteral("twoMinutes"), 120},     {QStringLiteral("fiveMinutes"), 300},
        {QStringLiteral("fifteenMinutes"), 900}, {QStringLiteral("thirtyMinutes"), 1800},
        {QStringLiteral("oneHour"), 3600},       {QStringLiteral("twoHours"), 7200},
        {QStringLiteral("fourHours"), 14400},
    };
    return options;
}

} // namespace norvel
