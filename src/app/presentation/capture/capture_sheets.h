#pragma once

#include "services/recording_ui.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace norvel {

// The capture screen's answers to the recording session's questions: the consent sheet and the sign-in
// sheet with the on-device fallback, each opened over the screen. Once the screen is gone, consent stays
// undecided and the sign-in counts as dismissed.
class CaptureSheets : public RecordingUi
{
public:
    struct Sheets
    {
        std::function<QCoro::Task<std::optional<bool>>(QWidget *screen)> consent;
        std::function<QCoro::Task<SignInOutcome>(QWidget *screen)> signIn;
    };

    CaptureSheets(QWidget *screen, Sheets sheets);

    [[nodiscard]] QCoro::Task<std::optional<bool>> askConsent() override;
    [[nodiscard]] QCoro::Task<SignInOutcome> askSignIn() override;

private:
    QPointer<QWidget> m_screen;
    Sheets m_sheets;
};

} // namespace norvel
