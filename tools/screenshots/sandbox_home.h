#pragma once

#include "core/utils/deployment.h"
#include "core/utils/app_paths.h"
#include "services/whisper_service.h"

#include <QDebug>
#include <QFile>
#include <QString>
#include <QTest>
#include <QWidget>

namespace norvel {

// Points every folder of the program into root and puts an (empty) speech model in place, so the
// pictures show a ready program and nothing is fetched.
inline void useSandboxHome(const QString &root)
{
    qputenv("NORVEL_HOME_OVERRIDE", root.toLocal8Bit());
    qputenv("NORVEL_WHISPER_MODEL_URL", "http://127.0.0.1:9/ggml-base.bin");
    // Online without asking the network, so no offline strip shows.
    qputenv("NORVEL_CONNECTIVITY_HOST", "localhost");
    // No cloud: the document store is a closed local port, so the pictures show the offline defaults.
    qputenv("NORVEL_FIRESTORE_BASE_URL", "http://127.0.0.1:9/v1");
    Deployment::reload();
    AppPaths::ensurePrivateDir(AppPaths::libraryDir());
    QFile model(WhisperService::modelFilePath());
    model.open(QIODevice::WriteOnly);
}

// Waits for the animations to settle into a frame, then saves the window as a picture.
inline void shootWindow(QWidget *window, const QString &file, int settleMs)
{
    QTest::qWait(settleMs);
    window->grab().save(file);
    qInfo().noquote() << "wrote" << file;
}

} // namespace norvel
