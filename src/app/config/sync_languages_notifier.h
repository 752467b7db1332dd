#pragma once

#include "core/utils/provider_container.h"
#include "core/utils/stored_setting_notifier.h"

#include <QStringList>

namespace norvel {

// The language versions cloud sync uploads, in order and without repeats; "__source__" stands for
// each note's own fields.
class SyncLanguagesNotifier final : public StoredSettingNotifier<QStringList>
{
public:
    static inline const QString source = QStringLiteral("__source__");

    SyncLanguagesNotifier();
    // Publishes a copy without repeats (first place kept) and stores it joined with ",".
    [[nodiscard]] QCoro::Task<void> set(QStringList languages);
};

inline const Provider<SyncLanguagesNotifier> syncLanguagesProvider{
    "syncLanguagesProvider", [](ProviderContainer &) { return std::make_shared<SyncLanguagesNotifier>(); }};

} // namespace norvel
