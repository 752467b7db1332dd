/*
 * Builds the option-picker spec for the app language and hands it to the base sheet. Options come
 * untranslated from appLanguageNames(). The current value is read from the locale notifier and a
 * choice is written back to it. The sheet watches that notifier and closes once a choice has been
 * stored.
 */
#include "presentation/shared/language_picker_sheet.h"

#include "config/app_locale_provider.h"
#include "core/l10n/app_language_names.h"
#include "core/l10n/app_locale_notifier.h"

namespace norvel {

namespace {

OptionPickerSheet::Spec languageSpec(ProviderContainer &container)
{
    auto &locale = container.read(appLocaleProvider);
    OptionPickerSheet::Spec spec;
    spec.titleKey = QStringLiteral("language");
    spec.icon = QStringLiteral("translate");
    spec.maxHeightFraction = 0.7;
    spec.scrolls = true;
    spec.translatedLabels = false; // each language under its own name
    for (const auto &[code, name] : appLanguageNames())
        spec.options.append({code, name});
    // Both lambdas hold a reference to the notifier owned by the container, so the container must
    // outlive the sheet.
    spec.current = [&locale] { return locale.state(); };
    spec.store = [&locale](QString code) { return locale.set(code); };
    spec.closeAfterStored = true;
    spec.watched = {&locale};
    return spec;
}

} // namespace

LanguagePickerSheet::LanguagePickerSheet(ProviderContainer &container, QWidget *parent)
    : OptionPickerSheet(languageSpec(container), parent)
{ }

} // namespace norvel
