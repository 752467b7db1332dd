#pragma once

#include "services/recording_ui.h"

#include <QPointer>
#include <QWidget>

namespace norvel {

class ProviderContainer;

// The capture screen's answers to the recording session's questions: the consent sheet and the sign-in
// sheet with the on-device fallback. Once the screen is gone, consent stays undecided and the sign-in
// counts as dismissed.
class CaptureSheets : public RecordingUi
{
public:
    CaptureSheets(QWidget *screen, ProviderContainer &container);

    [[nodiscard]] QCoro::Task<std::optional<bool>> askConsent() override;
    [[nodiscard]] QCoro::Task<SignInOutcome> askSignIn() override;

private:
    QPointer<QWidget> m_screen;
    ProviderContainer &m_container;
};

} // namespace norvel
