#pragma once

#include "coro_test.h"
#include "fake_cloud.h"
#include "fake_identity.h"
#include "memory_secure_store.h"
#include "services/cloud_auth.h"

#include <memory>

namespace norvel::test {

// A fake cloud with its identity service and every cloud address of Deployment pointed at it. With
// memorySession the account's session is kept in memory; otherwise it goes to the real keychain.
// Ends with no stored session.
class CloudAccountFixture
{
public:
    explicit CloudAccountFixture(bool memorySession = true)
    {
        if (memorySession) {
            session = std::make_shared<MemorySecureStore>();
            CloudAuth::setSessionBackendForTesting(session);
        }
        cloud.pointDeploymentHere();
    }
    ~CloudAccountFixture()
    {
        // A signed-out auth that has not read the store yet removes whatever session it holds.
        CloudAuth auth;
        auth.signOut();
        runTask(auth.sessionStored());
        if (session)
            CloudAuth::setSessionBackendForTesting(nullptr);
    }

    std::shared_ptr<MemorySecureStore> session;
    FakeCloud cloud;
    FakeIdentity identity{cloud};
};

// How many commits wrote a note document (users/{uid}/notes/...).
inline int noteWrites(const FakeCloud &cloud)
{
    int n = 0;
    for (const auto &call : cloud.calls)
        n += call.kind == QStringLiteral("commit") && call.path.contains(QStringLiteral("/notes/")) ? 1 : 0;
    return n;
}

} // namespace norvel::test
