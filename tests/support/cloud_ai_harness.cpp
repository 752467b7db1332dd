/*
 * Builds a signed-in cloud AI setup on a ProcessingHarness's container. The account-switch wipe
 * guard is replaced, FakeCloud and FakeHttpServer are started, and the environment addresses are
 * pointed at them before Deployment reloads. It then fixes the package version, sets a session and
 * switches the AI service to consent, signed-in and proxy mode. The destructor undoes each part,
 * ending with a reload so later code sees the default addresses.
 */
#include "cloud_ai_harness.h"

#include "config/ai_providers.h"
#include "config/auth_providers.h"
#include "core/utils/deployment.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "coro_test.h"
#include "processing_harness.h"
#include "services/app_version_service.h"
#include "services/cloud_auth.h"
#include "services/usage_service.h"

#include <limits>

namespace norvel::test {

CloudAiHarness::CloudAiHarness(ProcessingHarness &h)
{
    // The wipe callback does nothing and reports success, so no local data is removed when the
    // account check runs.
    h.container.overrideWith(crossAccountWipeGuardProvider, [](ProviderContainer &c) {
        return std::make_shared<CrossAccountWipeGuard>(
            c.read(authStateProvider), c.read(telemetryServiceProvider),
            [](CrossAccountWipeGuard::WipeOrder) -> QCoro::Task<bool> { co_return true; });
    });
    // Clears stored monthly usage so counts start from nothing; the destructor clears it again.
    runTask(secureStorage().remove(PrefKeys::monthlyUsage));
    cloud = std::make_unique<FakeCloud>();
    qputenv("NORVEL_FIRESTORE_BASE_URL", cloud->baseUrl().toUtf8());
    server = std::make_unique<FakeHttpServer>();
    qputenv("NORVEL_GEMINI_BASE_URL", server->baseUrl().toUtf8());
    // Cloud functions are served by the same fake server under the "/fn" prefix.
    qputenv("NORVEL_FUNCTIONS_BASE_URL", (server->baseUrl() + QStringLiteral("/fn")).toUtf8());
    Deployment::reload();
    h.container.read(appVersionServiceProvider).setPackageInfoReaderForTesting([] {
        return AppVersionService::PackageInfo{QStringLiteral("1.2.3"), QStringLiteral("45")};
    });
    m_auth = &h.container.read(cloudAuthProvider);
    // The session expiry is the largest qint64, so the test token is never treated as due for
    // refresh.
    m_auth->setSession(CloudUser{QStringLiteral("uid-1"), {}, {}, {}}, QStringLiteral("test-id-token.uid-1"), QString(),
                       std::numeric_limits<qint64>::max());
    auto &ai = h.container.read(aiServiceProvider);
    ai.hasConsent = true;
    ai.isSignedIn = true;
    ai.useProxy = true;
}

CloudAiHarness::~CloudAiHarness()
{
    server.reset();
    // m_auth is a QPointer, so it is null if the CloudAuth was destroyed before the harness, and
    // signOut is then skipped.
    if (m_auth)
        m_auth->signOut();
    cloud.reset();
    qunsetenv("NORVEL_FIRESTORE_BASE_URL");
    runTask(secureStorage().remove(PrefKeys::monthlyUsage));
    qunsetenv("NORVEL_GEMINI_BASE_URL");
    qunsetenv("NORVEL_FUNCTIONS_BASE_URL");
    Deployment::reload();
}

} // namespace norvel::test
