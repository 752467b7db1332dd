#include "presentation/memories/memories_screen.h"

namespace norvel {

MemoriesScreen::MemoriesScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MemoriesScreen"));
}

} // namespace norvel
