/*
 * Keeps the shown ThemeData in step with the chosen mode and, in system mode, with
 * PlatformAppearance. Every path ends in recompute, which rebuilds the theme and signals only when
 * the brightness or colours differ.
 */
#include "core/theme/theme_controller.h"

#include "core/theme/platform_appearance.h"

namespace norvel {

ThemeController &ThemeController::instance()
{
    static auto *c = new ThemeController();
    return *c;
}

// Starts light, so the first recompute emits nothing unless the platform prefers dark.
ThemeController::ThemeController() : m_current(AppTheme::lightTheme())
{
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, [this] {
        if (m_mode == ThemeMode::system)
            recompute();
    });
    recompute();
}

Brightness ThemeController::brightnessFor(ThemeMode mode, bool platformPrefersDark)
{
    switch (mode) {
    case ThemeMode::light:
        return Brightness::light;
    case ThemeMode::dark:
        return Brightness::dark;
    case ThemeMode::system:
        break;
    }
    // Only system mode reaches this point; brightnessFor(system, true) gives dark.
    return platformPrefersDark ? Brightness::dark : Brightness::light;
}

void ThemeController::setMode(ThemeMode mode)
{
    m_mode = mode;
    recompute();
}

void ThemeController::recompute()
{
    const Brightness b = brightnessFor(m_mode, PlatformAppearance::instance().prefersDark());
    if (b == m_current.brightness
        && m_current.colors == (b == Brightness::dark ? EchoColors::dark() : EchoColors::light()))
        return;
    m_current = b == Brightness::dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
    Q_EMIT themeChanged();
}

} // namespace norvel
