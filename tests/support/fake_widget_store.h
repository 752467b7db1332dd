#pragma once

#include "services/home_widget_platform.h"

#include <QStringList>

#include <functional>

namespace norvel::test {

// A home-screen widget store; records "key=value" for each saved value and "updateWidget" for each
// refresh. `failure`, when set, is thrown by every call.
class FakeWidgetStore : public HomeWidgetPlatform
{
public:
    QCoro::Task<void> saveWidgetData(QString id, QVariant data) override
    {
        if (failure)
            failure();
        calls << id + '=' + data.toString();
        co_return;
    }

    QCoro::Task<void> updateWidget() override
    {
        if (failure)
            failure();
        calls << QStringLiteral("updateWidget");
        co_return;
    }

    QStringList calls;
    std::function<void()> failure;
};

} // namespace norvel::test
