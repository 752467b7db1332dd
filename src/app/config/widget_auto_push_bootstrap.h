#pragma once

#include "core/utils/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>

namespace norvel {

// Keeps the widget's notice fields on the first banner notice; the root view keeps it alive.
class WidgetAutoPushBootstrap : public QObject
{
public:
    explicit WidgetAutoPushBootstrap(ProviderContainer &container);

private:
    void push();
    [[nodiscard]] static QCoro::Task<void> pushDetached();
};

inline const Provider<WidgetAutoPushBootstrap> widgetAutoPushBootstrapProvider{
    "widgetAutoPushBootstrapProvider",
    [](ProviderContainer &c) { return std::make_shared<WidgetAutoPushBootstrap>(c); }};

} // namespace norvel
