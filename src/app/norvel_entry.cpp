#include "norvel_entry.h"

#include "core/utils/platform_channels.h"

#include <QLabel>
#include <QMainWindow>

namespace norvel {

void runApp(QMainWindow *window, PlatformChannels &channels)
{
    Q_UNUSED(channels);
    auto *label = new QLabel(QStringLiteral("Norvelo"), window);
    label->setAlignment(Qt::AlignCenter);
    window->setCentralWidget(label);
}

} // namespace norvel
