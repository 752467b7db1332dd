#pragma once

#include "core/utils/app_paths.h"
#include "core/utils/platform_channels.h"
#include "norvel_entry.h"
#include "presentation/shared/shell/home_shell.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMainWindow>

namespace norvel::test {

// The program as the host starts it: the entry in a main window, which owns everything it builds.
struct EntryProgram
{
    QMainWindow *window = new QMainWindow;

    EntryProgram()
    {
        runApp(window, PlatformChannels::instance(), EntryOptions{SplashOptions{0, 0, false}});
        window->resize(1024, 700);
        window->show();
    }
    ~EntryProgram() { delete window; }
    EntryProgram(const EntryProgram &) = delete;
    EntryProgram &operator=(const EntryProgram &) = delete;
    HomeShell *shell() const { return window->findChild<HomeShell *>(); }
};

// The notes as the note file holds them.
inline QJsonArray notesOnDisk()
{
    QFile f(AppPaths::appSupportDir() + QStringLiteral("/norvel_data/norvel_notes.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).array();
}

} // namespace norvel::test
