#pragma once

#include "core/theme/theme_controller.h"
#include "core/utils/app_paths.h"
#include "core/utils/deployment.h"
#include "core/utils/preference_keys.h"
#include "presentation/shared/shell/home_shell.h"
#include "services/whisper_service.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMap>
#include <QPainter>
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
    // No notices from the real cloud: their poll meets a closed local port (or a fake cloud set up later).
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

// The window with a dialog (its own top-level window) drawn over it on a dimmed background.
inline void shootWithDialog(QWidget *window, QWidget *dialog, const QString &file)
{
    QTest::qWait(600);
    QPixmap base = window->grab();
    QPainter p(&base);
    p.fillRect(base.rect(), QColor(0, 0, 0, 110));
    const QPixmap top = dialog->grab();
    p.drawPixmap((base.width() - top.width()) / 2, (base.height() - top.height()) / 2, top);
    p.end();
    base.save(file);
    qInfo().noquote() << "wrote" << file;
}

// A picture program's arguments: <output folder> [width height]; the folder is made.
struct ShotOptions
{
    QString out;
    int width;
    int height;
};
inline ShotOptions shotOptions(int argc, char **argv)
{
    ShotOptions o{argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots"),
                  argc > 3 ? QString::fromLocal8Bit(argv[2]).toInt() : 430,
                  argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 932};
    QDir().mkpath(o.out);
    return o;
}

// No tour over the pictures, and the cloud-AI nudge put away (the entries of an in-memory store). The UI
// language is NORVEL_SHOT_LANGUAGE's code when that is set, for drawing the pictures in other languages.
inline void settlePreferences(QMap<QString, QString> &entries)
{
    entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
    entries.insert(PrefKeys::cloudAiNudgeDismissed, QStringLiteral("true"));
    const QString lang = qEnvironmentVariable("NORVEL_SHOT_LANGUAGE");
    if (!lang.isEmpty())
        entries.insert(PrefKeys::appUiLanguage, lang);
}

// The home shell as the window's content, in the current theme and the pictures' size, shown.
inline HomeShell *showHomeShell(QMainWindow &window, ProviderContainer &container, const ShotOptions &o)
{
    window.setPalette(ThemeController::instance().current().palette());
    auto *shell = new HomeShell(container);
    window.setCentralWidget(shell);
    window.resize(o.width, o.height);
    window.show();
    return shell;
}

} // namespace norvel
