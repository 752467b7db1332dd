/*
 * Opens each setting picker in a bottom sheet: a new sheet widget receives the setting binding and
 * is handed to BottomSheet::show, and the task completes when that sheet closes. Theme and
 * auto-stop get a sheet without scroll control; the two language pickers, whose lists are long,
 * get one with it.
 */
#include "presentation/shared/pickers/quick_pickers.h"

#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/pickers/auto_stop_picker_sheet.h"
#include "presentation/shared/pickers/language_picker_sheet.h"
#include "presentation/shared/pickers/summary_language_picker_sheet.h"
#include "presentation/shared/pickers/theme_picker_sheet.h"

namespace norvel {

namespace {

// Every picker here uses these options; they differ only in scrollControlled.
BottomSheetOptions pickerOptions(bool scrollControlled)
{
    BottomSheetOptions o;
    o.scrollControlled = scrollControlled;
    o.paintPanel = false; // the shell paints its own frame
    return o;
}

} // namespace

[[nodiscard]] QCoro::Task<void> showThemePicker(QWidget *context, SettingBinding<ThemeMode> theme)
{
    // The sheet widget is created without a parent and handed to BottomSheet::show.
    co_await BottomSheet::show(context, new ThemePickerSheet(std::move(theme)), pickerOptions(false));
}

[[nodiscard]] QCoro::Task<void> showLanguagePicker(QWidget *context, SettingBinding<QString> locale)
{
    // May grow past half the window; the shell keeps it under 70 %.
    co_await BottomSheet::show(context, new LanguagePickerSheet(std::move(locale)), pickerOptions(true));
}

[[nodiscard]] QCoro::Task<void> showAutoStopPicker(QWidget *context, SettingBinding<int> limit)
{
    co_await BottomSheet::show(context, new AutoStopPickerSheet(std::move(limit)), pickerOptions(false));
}

[[nodiscard]] QCoro::Task<void> showSummaryLanguagePicker(QWidget *context,
                                                          SettingBinding<std::optional<QString>> language)
{
    // Scroll-controlled like the app-language picker, as its list is also long.
    co_await BottomSheet::show(context, new SummaryLanguagePickerSheet(std::move(language)), pickerOptions(true));
}

} // namespace norvel
