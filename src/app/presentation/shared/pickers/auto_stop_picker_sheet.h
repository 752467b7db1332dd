#pragma once

#include "core/utils/setting_binding.h"
#include "presentation/shared/kit/option_picker_sheet.h"

namespace norvel {

// The seven auto-stop limits; a stored limit that is none of them leaves every row unmarked.
class AutoStopPickerSheet : public OptionPickerSheet
{
    Q_OBJECT
public:
    explicit AutoStopPickerSheet(SettingBinding<int> limit, QWidget *parent = nullptr);
};

} // namespace norvel
