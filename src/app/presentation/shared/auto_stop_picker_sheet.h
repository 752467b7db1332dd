#pragma once

#include "presentation/shared/option_picker_sheet.h"

namespace norvel {

class ProviderContainer;

// The seven auto-stop limits; a stored limit that is none of them leaves every row unmarked.
class AutoStopPickerSheet : public OptionPickerSheet
{
    Q_OBJECT
public:
    explicit AutoStopPickerSheet(ProviderContainer &container, QWidget *parent = nullptr);
};

} // namespace norvel
