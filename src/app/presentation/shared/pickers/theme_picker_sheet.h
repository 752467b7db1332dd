#pragma once

#include "core/theme/theme_mode.h"
#include "core/utils/setting_binding.h"
#include "presentation/shared/kit/option_picker_sheet.h"

namespace norvel {

// System, light or dark; a tap stores the choice and closes the sheet.
class ThemePickerSheet : public OptionPickerSheet
{
    Q_OBJECT
public:
    explicit ThemePickerSheet(SettingBinding<ThemeMode> theme, QWidget *parent = nullptr);
};

} // namespace norvel
