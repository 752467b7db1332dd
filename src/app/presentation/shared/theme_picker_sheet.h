#pragma once

#include "presentation/shared/option_picker_sheet.h"

namespace norvel {

class ProviderContainer;

// System, light or dark; a tap stores the choice and closes the sheet.
class ThemePickerSheet : public OptionPickerSheet
{
    Q_OBJECT
public:
    explicit ThemePickerSheet(ProviderContainer &container, QWidget *parent = nullptr);
};

} // namespace norvel
