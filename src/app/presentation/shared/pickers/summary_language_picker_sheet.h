#pragma once

#include "core/utils/setting_binding.h"
#include "presentation/shared/kit/option_picker_sheet.h"

#include <optional>

namespace norvel {

// "Same as recording" and the recording languages by English name (no automatic detection); the first
// deletes the stored choice.
class SummaryLanguagePickerSheet : public OptionPickerSheet
{
    Q_OBJECT
public:
    static inline const QString sameAsRecordingId = QStringLiteral("sameAsRecording");

    explicit SummaryLanguagePickerSheet(SettingBinding<std::optional<QString>> language, QWidget *parent = nullptr);
};

} // namespace norvel
