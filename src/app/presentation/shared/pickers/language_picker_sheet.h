#pragma once

#include "core/utils/setting_binding.h"
#include "presentation/shared/kit/option_picker_sheet.h"

namespace norvel {

// The 20 UI languages by native name in a scrolling list; the choice is stored before the sheet closes.
class LanguagePickerSheet : public OptionPickerSheet
{
    Q_OBJECT
public:
    explicit LanguagePickerSheet(SettingBinding<QString> locale, QWidget *parent = nullptr);
};

} // namespace norvel
