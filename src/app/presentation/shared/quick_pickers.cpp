/*
 * Opens each setting sheet inside a bottom sheet and finishes when that sheet closes. Every sheet
 * is passed straight to BottomSheet::show with the same options, apart from whether it may scroll.
 */
#include "presentation/shared/quick_pickers.h"

#include "presentation/shared/auto_stop_picker_sheet.h"
#include "presentation/shared/bottom_sheet.h"
#include "presentation/shared/language_picker_sheet.h"
#include "presentation/shared/summary_language_picker_sheet.h"
#include "presentation/shared/theme_picker_sheet.h"

namespace norvel {

namespace {

BottomSheetOptions pickerOptions(bool scrollControlled)
{
    BottomSheetOptions o;
    // True for the language and summary language lists, which may be long; false for the short
    // theme and auto-stop lists.
    o.scrollControlled = scrollControlled;
    o.paintPanel = false; // the shell paints its own frame
    return o;
}

} // namespace

[[nodiscard]] QCoro::Task<void> showThemePicker(QWidget *context, ProviderContainer &container)
{
    co_await BottomSheet::show(context, new ThemePickerSheet(container), pickerOptions(false));
}

[[nodiscard]] QCoro::Task<void> showLanguagePicker(QWidget *context, ProviderContainer &container)
{
    // May grow past half the window; the shell keeps it under 70 %.
    co_await BottomSheet::show(context, new LanguagePickerSheet(container), pickerOptions(true));
}

[[nodiscard]] QCoro::Task<void> showAutoStopPicker(QWidget *context, ProviderContainer &container)
{
    co_await BottomSheet::show(context, new AutoStopPickerSheet(container), pickerOptions(false));
}

[[nodiscard]] QCoro::Task<void> showSummaryLanguagePicker(QWidget *context, ProviderContainer &container)
{
    co_await BottomSheet::show(context, new SummaryLanguagePickerSheet(container), pickerOptions(true));
}

} // namespace norvel
