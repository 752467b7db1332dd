#pragma once

#include "core/utils/save_file_picker.h"

#include <QStringList>

namespace norvel::test {

// Stands in for the save dialog: records where it was asked to start and answers with `answer`
// (none: the user cancelled).
class AnsweringSaveFilePicker : public SaveFilePicker
{
public:
    QCoro::Task<std::optional<QString>> pickSavePath(QString suggestedPath) override
    {
        asked << suggestedPath;
        co_return answer;
    }

    QStringList asked;
    std::optional<QString> answer;
};

} // namespace norvel::test
