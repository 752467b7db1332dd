#pragma once

#include "core/utils/deployment.h"
#include "core/utils/app_paths.h"
#include "services/whisper_service.h"

#include <QFile>
#include <QString>

namespace norvel {

// Points every folder of the program into root and puts an (empty) speech model in place, so the
// pictures show a ready program and nothing is fetched.
inline void useSandboxHome(const QString &root)
{
    qputenv("NORVEL_HOME_OVERRIDE", root.toLocal8Bit());
    qputenv("NORVEL_WHISPER_MODEL_URL", "http://127.0.0.1:9/ggml-base.bin");
    // Online without asking the network, so no offline strip shows.
    qputenv("NORVEL_CONNECTIVITY_HOST", "localhost");
    Deployment::reload();
    AppPaths::ensurePrivateDir(AppPaths::libraryDir());
    QFile model(WhisperService::modelFilePath());
    model.open(QIODevice::WriteOnly);
}

} // namespace norvel
