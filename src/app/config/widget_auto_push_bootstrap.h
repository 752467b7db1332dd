#pragma once

#include "core/utils/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace norvel {

// Keeps the widget's notice fields on the first banner notice; the root view keeps it alive.
class WidgetAutoPushBootstrap : public QObject
{
public:
    explicit WidgetAutoPushBootstrap(ProviderContainer &container);

private:
    struct Fields
    {
        std::optional<QString> id;
        std::optional<QString> title;
        std::optional<QString> body;
        QString severity;
    };

    void push();
    [[nodiscard]] QCoro::Task<void> drain();

    ProviderContainer &m_container;
    std::optional<Fields> m_next;
    bool m_pushing = false;
};

inline const Provider<WidgetAutoPushBootstrap> widgetAutoPushBootstrapProvider{
    "widgetAutoPushBootstrapProvider",
    [](ProviderContainer &c) { return std::make_shared<WidgetAutoPushBootstrap>(c); }};

} // namespace norvel
