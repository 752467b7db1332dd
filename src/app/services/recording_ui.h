#pragma once

#include "services/sign_in_outcome.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace norvel {

// What a recording start asks the user before a cloud-AI session. The capture screen answers with its
// sheets; tests answer directly.
class RecordingUi
{
public:
    virtual ~RecordingUi() = default;

    // Asked when no consent decision is stored: true accepted, false declined, none closed undecided.
    [[nodiscard]] virtual QCoro::Task<std::optional<bool>> askConsent() = 0;
    // Asked when a cloud-AI start finds nobody signed in.
    [[nodiscard]] virtual QCoro::Task<SignInOutcome> askSignIn() = 0;
};

} // namespace norvel
