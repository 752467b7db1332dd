/*
 * Builds the option-picker spec for the auto-stop limit. Each autoStopOptions entry becomes an
 * option whose id is its seconds as decimal text and whose label is its key. current and store
 * convert between the integer setting and those text ids.
 */
#include "presentation/shared/pickers/auto_stop_picker_sheet.h"

#include "core/utils/auto_stop_options.h"

namespace norvel {

namespace {

OptionPickerSheet::Spec autoStopSpec(SettingBinding<int> limit)
{
    OptionPickerSheet::Spec spec;
    spec.titleKey = QStringLiteral("autoStopTimer");
    spec.icon = QStringLiteral("timer");
    for (const auto &[key, seconds] : autoStopOptions())
        spec.options.append({QString::number(seconds), key});
    // The live limit is turned into the same decimal text as the ids, so a matching row can be
    // found. A value not in the list matches none.
    spec.current = [current = limit.current] { return QString::number(current()); };
    // The recorder reads the limit when a recording starts; the write runs on.
    spec.store = [store = limit.store](QString id) { return store(id.toInt()); };
    spec.watched = limit.watched;
    return spec;
}

} // namespace

AutoStopPickerSheet::AutoStopPickerSheet(SettingBinding<int> limit, QWidget *parent)
    : OptionPickerSheet(autoStopSpec(std::move(limit)), parent)
{ }

} // namespace norvel
