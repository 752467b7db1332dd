#pragma once

#include "core/utils/save_file_picker.h"

namespace norvel {

// The desktop's save dialog over the window in front; it asks before replacing a file.
class FileDialogSavePicker : public SaveFilePicker
{
public:
    [[nodiscard]] QCoro::Task<std::optional<QString>> pickSavePath(QString suggestedPath) override;
};

} // namespace norvel
