#include "presentation/capture/capture_sheets.h"

namespace norvel {

CaptureSheets::CaptureSheets(QWidget *screen, Sheets sheets) : m_screen(screen), m_sheets(std::move(sheets))
{ }

QCoro::Task<std::optional<bool>> CaptureSheets::askConsent()
{
    if (!m_screen)
        co_return std::nullopt;
    auto asked = m_sheets.consent(m_screen);
    co_return co_await std::move(asked);
}

QCoro::Task<SignInOutcome> CaptureSheets::askSignIn()
{
    if (!m_screen)
        co_return SignInOutcome::dismissed;
    auto asked = m_sheets.signIn(m_screen);
    co_return co_await std::move(asked);
}

} // namespace norvel
