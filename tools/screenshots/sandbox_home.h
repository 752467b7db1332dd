#pragma once

#include "core/utils/deployment.h"
#include "core/utils/app_paths.h"
#include "core/theme/theme_controller.h"
#include "presentation/shared/home_shell.h"
#include "services/whisper_service.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMainWindow>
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

// What a picture program was given: <output folder> [width height]; the folder is made here.
struct ShotArgs
{
    QString out;
    int width;
    int height;
};

inline ShotArgs shotArgs(int argc, char **argv, int width = 430, int height = 932)
{
    ShotArgs a{argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots"),
               argc > 3 ? QString::fromLocal8Bit(argv[2]).toInt() : width,
               argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : height};
    QDir().mkpath(a.out);
    return a;
}

// Shows the home shell in a window of the current theme's colours at the given size.
inline HomeShell *showHomeShell(QMainWindow &window, ProviderContainer &container, int width, int height)
{
    window.setPalette(ThemeController::instance().current().palette());
    auto *shell = new HomeShell(container);
    window.setCentralWidget(shell);
    window.resize(width, height);
    window.show();
    return shell;
}

// Waits for the animations to settle into a frame, then saves the window as a picture.
inline void shootWindow(QWidget *window, const QString &file, int settleMs)
{
    QTest::qWait(settleMs);
    window->grab().save(file);
    qInfo().noquote() << "wrote" << file;
}

} // namespace norvel
