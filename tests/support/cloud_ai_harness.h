#pragma once

#include "fake_cloud.h"
#include "fake_http_server.h"
#include "services/cloud_auth.h"

#include <QPointer>

#include <memory>

namespace norvel::test {

class ProcessingHarness;

// A signed-in user with cloud AI consent over a harness of real services: the AI client (proxy mode) and
// the functions address point at `server`, usage counts go to the real keychain and to `cloud`, a local
// stand-in of the document store, with no account-switch wipe in between. Undone when it goes.
class CloudAiHarness
{
public:
    explicit CloudAiHarness(ProcessingHarness &h);
    ~CloudAiHarness();
    CloudAiHarness(const CloudAiHarness &) = delete;
    CloudAiHarness &operator=(const CloudAiHarness &) = delete;

    std::unique_ptr<FakeCloud> cloud;
    std::unique_ptr<FakeHttpServer> server;

private:
    QPointer<CloudAuth> m_auth;
};

} // namespace norvel::test
