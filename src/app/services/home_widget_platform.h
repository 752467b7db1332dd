#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

namespace norvel {

// The home-screen widget's data store on the platform. A call the platform does not offer throws
// MissingPluginException.
class HomeWidgetPlatform
{
public:
    virtual ~HomeWidgetPlatform() = default;

    [[nodiscard]] virtual QCoro::Task<void> saveWidgetData(QString id, QVariant data) = 0;
    // Redraws the widget from the saved values.
    [[nodiscard]] virtual QCoro::Task<void> updateWidget() = 0;
};

} // namespace norvel
