#pragma once

#include "presentation/shared/shell/splash_screen.h"

#include <QtGlobal>

class QMainWindow;

namespace norvel {

class PlatformChannels;

struct EntryOptions
{
    SplashOptions splash;
};

// The library's entry: the host hands over its main window and the channel registry it filled. It makes
// the one provider container of the program and shows the splash, which runs start-up and then hands
// over to the root application.
Q_DECL_EXPORT void runApp(QMainWindow *window, PlatformChannels &channels, EntryOptions options = EntryOptions());

} // namespace norvel
