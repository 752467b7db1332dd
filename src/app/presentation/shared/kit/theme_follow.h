#pragma once

#include "core/theme/echo_colors.h"
#include "core/theme/theme_controller.h"

#include <QObject>

#include <utility>

namespace norvel {

// A theme colour role, read afresh at each use.
using ColorRole = QColor EchoColors::*;

// Runs apply now and again after every theme change while owner lives. Palettes, style sheets and icons
// keep the colour they were given, so a view that puts a theme colour into one of them refreshes it here.
template<typename Apply>
void followTheme(QObject *owner, Apply apply)
{
    apply();
    QObject::connect(&ThemeController::instance(), &ThemeController::themeChanged, owner, std::move(apply));
}

} // namespace norvel
