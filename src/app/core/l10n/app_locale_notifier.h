#pragma once

#include "core/utils/stored_setting_notifier.h"

#include <QLocale>
#include <QStringList>

namespace norvel {

// The UI language: the device language when it is one of ours (else English) until the stored choice
// has been read. Every change is passed on to AppTr, so lookups follow it.
class AppLocaleNotifier final : public StoredSettingNotifier<QString>
{
public:
    // The 20 UI language codes, in table order.
    static const QStringList &supportedCodes();
    // The UI language for a platform locale name ("pt_PT", "zh_Hant_TW", "in"): its language code in its
    // current form when supported, else "en".
    static QString uiLanguageForLocale(const QString &localeName);

    explicit AppLocaleNotifier(const QString &deviceLocaleName);
    // Accepts any code; callers pass one of the 20.
    [[nodiscard]] QCoro::Task<void> set(QString code);
};

} // namespace norvel
