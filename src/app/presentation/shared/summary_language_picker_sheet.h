#pragma once

#include "presentation/shared/option_picker_sheet.h"

namespace norvel {

class ProviderContainer;

// "Same as recording" and the recording languages by English name (no automatic detection); the first
// deletes the stored choice.
class SummaryLanguagePickerSheet : public OptionPickerSheet
{
    Q_OBJECT
public:
    static inline const QString sameAsRecordingId = QStringLiteral("sameAsRecording");

    explicit SummaryLanguagePickerSheet(ProviderContainer &container, QWidget *parent = nullptr);
};

} // namespace norvel
