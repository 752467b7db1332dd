/*
 * Builds the option-picker spec for the auto-stop limit and hands it to the shared picker sheet.
 * Each option's id is its limit in seconds as text, so a stored limit of N seconds is marked by
 * comparing against QString::number(N).
 */
#include "presentation/shared/auto_stop_picker_sheet.h"

#include "config/app_locale_provider.h"
#include "config/auto_stop_notifier.h"
#include "config/auto_stop_options.h"
#include "core/l10n/app_locale_notifier.h"

namespace norvel {

namespace {

OptionPickerSheet::Spec autoStopSpec(ProviderContainer &container)
{
    auto &autoStop = container.read(autoStopProvider);
    OptionPickerSheet::Spec spec;
    spec.titleKey = QStringLiteral("autoStopTimer");
    spec.icon = QStringLiteral("timer");
    for (const auto &[key, seconds] : autoStopOptions())
        spec.options.append({QString::number(seconds), key});
    spec.current = [&autoStop] { return QString::number(autoStop.state()); };
    // The recorder reads the limit when a recording starts; the write runs on.
    spec.store = [&autoStop](QString id) { return autoStop.set(id.toInt()); };
    // Listing both notifiers means a change to the limit or to the app locale reaches the open
    // sheet.
    spec.watched = {&autoStop, &container.read(appLocaleProvider)};
    return spec;
}

} // namespace

AutoStopPickerSheet::AutoStopPickerSheet(ProviderContainer &container, QWidget *parent)
    : OptionPickerSheet(autoStopSpec(container), parent)
{ }

} // namespace norvel
