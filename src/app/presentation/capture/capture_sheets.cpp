/*
 * Answers the recording session's two questions by opening sheets over the capture screen:
 * askConsent shows the cloud AI consent sheet when the stored consent state calls for it, and
 * askSignIn shows the cloud AI sign-in sheet with the auth service. The screen is held by a
 * guarded pointer checked before each sheet opens.
 */
#include "presentation/capture/capture_sheets.h"

#include "config/auth_providers.h"
#include "config/cloud_ai_consent_provider.h"
#include "presentation/shared/cloud_ai_consent_sheet.h"
#include "presentation/shared/cloud_ai_sign_in_sheet.h"

namespace norvel {

CaptureSheets::CaptureSheets(QWidget *screen, ProviderContainer &container) : m_screen(screen), m_container(container)
{ }

QCoro::Task<std::optional<bool>> CaptureSheets::askConsent()
{
    if (!m_screen)
        co_return std::nullopt;
    ProviderContainer *c = &m_container;
    // The callback captures the container by pointer and, when the user answers, writes the choice
    // through the consent provider.
    auto asked
        = CloudAiConsentSheet::showIfNeeded(m_screen, c->read(cloudAiConsentProvider).state(), [c](bool accepted) {
              return c->read(cloudAiConsentProvider).set(accepted);
          });
    co_return co_await std::move(asked);
}

QCoro::Task<SignInOutcome> CaptureSheets::askSignIn()
{
    if (!m_screen)
        co_return SignInOutcome::dismissed;
    auto asked = showCloudAiSignInSheet(m_screen, m_container.read(authServiceProvider), true);
    co_return co_await std::move(asked);
}

} // namespace norvel
