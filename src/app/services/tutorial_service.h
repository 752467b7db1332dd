#pragma once

#include <QCoro/QCoroTask>

namespace norvel {

// Remembers which guided tour was finished or skipped.
class TutorialService
{
public:
    static TutorialService &instance();

    // Reads both flags; a flag counts only when stored as "true".
    QCoro::Task<void> load();

    bool mainCompleted = false;
    bool memoriesTipDone = false;

private:
    TutorialService() = default;
};

} // namespace norvel
