/*
 * Builds the app-language picker by filling a spec for the shared option sheet from a setting
 * binding; that sheet lists the options, stores the tapped one through the binding and closes.
 */
#include "presentation/shared/pickers/language_picker_sheet.h"

#include "core/l10n/app_language_names.h"

namespace norvel {

namespace {

OptionPickerSheet::Spec languageSpec(SettingBinding<QString> locale)
{
    OptionPickerSheet::Spec spec;
    spec.titleKey = QStringLiteral("language");
    spec.icon = QStringLiteral("translate");
    spec.maxHeightFraction = 0.7;
    spec.scrolls = true;
    spec.translatedLabels = false; // each language under its own name
    // Each entry becomes one option, with its code as the stored value and its name as the shown
    // label, in the order the table yields them.
    for (const auto &[code, name] : appLanguageNames())
        spec.options.append({code, name});
    spec.current = std::move(locale.current);
    spec.store = std::move(locale.store);
    spec.closeAfterStored = true;
    spec.watched = locale.watched;
    return spec;
}

} // namespace

LanguagePickerSheet::LanguagePickerSheet(SettingBinding<QString> locale, QWidget *parent)
    : OptionPickerSheet(languageSpec(std::move(locale)), parent)
{ }

} // namespace norvel
