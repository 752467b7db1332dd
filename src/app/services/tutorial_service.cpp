#include "services/tutorial_service.h"

#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"

namespace norvel {

TutorialService &TutorialService::instance()
{
    static TutorialService service;
    return service;
}

QCoro::Task<void> TutorialService::load()
{
    const auto main = co_await secureStorage().read(PrefKeys::tutorialMainCompleted);
    const auto tips = co_await secureStorage().read(PrefKeys::tutorialMemoriesTip);
    mainCompleted = main == QLatin1String("true");
    memoriesTipDone = tips == QLatin1String("true");
}

} // namespace norvel
