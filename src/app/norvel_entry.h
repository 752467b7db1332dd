#pragma once

#include <QtGlobal>

class QMainWindow;

namespace norvel {

class PlatformChannels;

// The library's entry: the host hands over its main window and the channel registry it filled.
Q_DECL_EXPORT void runApp(QMainWindow *window, PlatformChannels &channels);

} // namespace norvel
