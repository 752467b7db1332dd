#include "presentation/capture/capture_sheets.h"

#include "presentation/shared/cloud_ai_consent_sheet.h"
#include "presentation/shared/cloud_ai_sign_in_sheet.h"

namespace norvel {

CaptureSheets::CaptureSheets(QWidget *screen, ProviderContainer &container) : m_screen(screen), m_container(container)
{ }

QCoro::Task<std::optional<bool>> CaptureSheets::askConsent()
{
    if (!m_screen)
        co_return std::nullopt;
    auto asked = CloudAiConsentSheet::showIfNeeded(m_screen, m_container);
    co_return co_await std::move(asked);
}

QCoro::Task<SignInOutcome> CaptureSheets::askSignIn()
{
    if (!m_screen)
        co_return SignInOutcome::dismissed;
    auto asked = showCloudAiSignInSheet(m_screen, m_container, true);
    co_return co_await std::move(asked);
}

} // namespace norvel
