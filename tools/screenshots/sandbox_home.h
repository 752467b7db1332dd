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

// The tools' command line: <output folder> [width height]; the folder is made.
struct ShotOptions
{
    QString out;
    int width;
    int height;
};
inline ShotOptions shotOptions(int argc, char **argv)
{
    ShotOptions o{argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots"),
                  argc > 3 ? QString::fromLocal8Bit(argv[2]).toInt() : 430, argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 932};
    QDir().mkpath(o.out);
    return o;
}

// Waits for the animations to settle into a frame, then saves the window as a picture.
inline void shootWindow(QWidget *window, const QString &file, int settleMs)
{
    QTest::qWait(settleMs);
    window->grab().save(file);
    qInfo().noquote() << "wrote" << file;
}

} // namespace norvel
