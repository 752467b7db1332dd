#include "presentation/account/account_screen.h"

namespace norvel {

AccountScreen::AccountScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AccountScreen"));
}

} // namespace norvel
