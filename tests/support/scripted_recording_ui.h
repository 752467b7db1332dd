#pragma once

#include "core/utils/notifier.h"
#include "services/recording_ui.h"

#include <QCoro/QCoroSignal>

namespace norvel::test {

// Answers the recording session's questions with fixed answers and counts them.
class ScriptedRecordingUi : public RecordingUi
{
public:
    std::optional<bool> consent = true;
    SignInOutcome signIn = SignInOutcome::signedIn;
    int consentAsks = 0;
    int signInAsks = 0;
    // When set, the consent answer waits until it emits changed.
    NotifierBase *holdConsent = nullptr;

    QCoro::Task<std::optional<bool>> askConsent() override
    {
        ++consentAsks;
        if (holdConsent)
            co_await qCoro(holdConsent, &NotifierBase::changed);
        co_return consent;
    }
    QCoro::Task<SignInOutcome> askSignIn() override
    {
        ++signInAsks;
        co_return signIn;
    }
};

} // namespace norvel::test
