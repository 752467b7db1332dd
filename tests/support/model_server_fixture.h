#pragma once

#include "core/utils/deployment.h"
#include "fake_http_server.h"

#include <QTemporaryDir>

namespace norvel::test {

// One test case's private home folder (library, documents, ...) and a fake server standing in for the
// speech model's download address.
class ModelServerFixture
{
public:
    ModelServerFixture()
    {
        qputenv("NORVEL_HOME_OVERRIDE", home.path().toUtf8());
        pointModelUrlAt(QStringLiteral("/ggml-base.bin"));
    }
    ~ModelServerFixture()
    {
        qunsetenv("NORVEL_WHISPER_MODEL_URL");
        Deployment::reload();
    }

    void pointModelUrlAt(const QString &path)
    {
        qputenv("NORVEL_WHISPER_MODEL_URL", (server.baseUrl() + path).toUtf8());
        Deployment::reload();
    }

    void serve(const QString &path, const HttpResponse &response)
    {
        server.route("GET", path, [response](const HttpRequest &) { return response; });
    }

    QTemporaryDir home;
    FakeHttpServer server;
};

} // namespace norvel::test
