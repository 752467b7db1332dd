#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace norvel {

// What the notice views do with a notice beyond showing it; their controller fills it in.
struct NoticeActions
{
    // Remembers the notice as dismissed on this device; never fails.
    std::function<QCoro::Task<void>(QString id)> dismiss;
    // Opens a notice's link (https and mailto only); the outcome is of no interest.
    std::function<void(QString url)> openLink;
};

} // namespace norvel
