#pragma once

#include "core/l10n/app_tr.h"
#include "core/utils/provider_container.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>
#include <stdexcept>

namespace norvel {

// Makes and stores the demo note and answers its id (none when the store gave no note back); a
// failure is thrown with the text the library shows after "Demo failed...: ". Until the demo source is
// wired in here, every attempt fails that way.
struct DemoNoteMaker
{
    std::function<QCoro::Task<std::optional<QString>>()> create;
};

inline const Provider<DemoNoteMaker> demoNoteMakerProvider{
    "demoNoteMakerProvider", [](ProviderContainer &) {
        return std::make_shared<DemoNoteMaker>(DemoNoteMaker{[]() -> QCoro::Task<std::optional<QString>> {
            throw std::runtime_error(AppTr::t(QStringLiteral("notAvailableYet")).toStdString());
            co_return std::nullopt;
        }});
    }};

} // namespace norvel
