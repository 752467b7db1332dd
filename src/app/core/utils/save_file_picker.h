#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace norvel {

// Asks the user where a file goes: the desktop's save dialog, or an answer given by a test.
class SaveFilePicker
{
public:
    virtual ~SaveFilePicker() = default;
    // suggestedPath names the starting folder and file name. None when the user cancelled.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> pickSavePath(QString suggestedPath) = 0;
};

} // namespace norvel
