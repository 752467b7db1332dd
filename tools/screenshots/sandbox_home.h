#pragma once

#include "core/utils/deployment.h"
#include "core/utils/app_paths.h"
#include "services/whisper_service.h"

#include <QDebug>
#include <QDir>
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

// The arguments every picture tool takes: <output folder> [width height], the folder made.
struct ShotArgs
{
    QString out = QStringLiteral("docs/screenshots");
    int width = 430;
    int height = 932;
};

inline ShotArgs shotArgs(int argc, char **argv)
{
    ShotArgs a;
    if (argc > 1)
        a.out = QString::fromLocal8Bit(argv[1]);
    if (argc > 3) {
        a.width = QString::fromLocal8Bit(argv[2]).toInt();
        a.height = QString::fromLocal8Bit(argv[3]).toInt();
    }
    QDir().mkpath(a.out);
    return a;
}

} // namespace norvel
