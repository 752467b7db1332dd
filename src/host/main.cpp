#include "core/utils/platform_channels.h"
#include "norvel_entry.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Norvel"));
    QApplication::setOrganizationName(QStringLiteral("Norvel"));
    QApplication::setQuitOnLastWindowClosed(true);

    QMainWindow window;
    window.resize(1100, 780);
    // The native side of audio conversion, interruptions and the local model does not exist on this host:
    // nothing is registered for those channels, and callers fall back.
    norvel::runApp(&window, norvel::PlatformChannels::instance());
    window.show();
    return app.exec();
}
