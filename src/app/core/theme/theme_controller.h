#pragma once

#include "core/theme/app_theme.h"
#include "core/theme/theme_mode.h"

#include <QObject>

namespace norvel {

// Holds the theme that shows. The root view tells it the theme setting; with "system" it follows the
// platform's light/dark choice (PlatformAppearance).
class ThemeController : public QObject
{
    Q_OBJECT
public:
    static ThemeController &instance();

    const ThemeData &current() const { return m_current; }
    ThemeMode mode() const { return m_mode; }
    void setMode(ThemeMode mode);

    static Brightness brightnessFor(ThemeMode mode, bool platformPrefersDark);

Q_SIGNALS:
    // Every view that read colors() repaints or rebuilds on this.
    void themeChanged();

private:
    ThemeController();
    void recompute();

    ThemeMode m_mode = ThemeMode::system;
    ThemeData m_current;
};

// The colour roles of the theme that shows.
inline const EchoColors &colors()
{
    return ThemeController::instance().current().colors;
}

} // namespace norvel
