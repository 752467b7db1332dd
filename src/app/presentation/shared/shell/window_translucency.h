#pragma once

#include <optional>

namespace norvel {

// Whether the transparent pixels of a top-level window show what lies below it. On X11 that takes a
// compositing manager; without one they show black, so rounded windows draw square corners instead.
class WindowTranslucency
{
public:
    static bool available();
    // Answers available() in place of the screen (tests); none asks the screen again.
    static void setOverride(std::optional<bool> value);
};

} // namespace norvel
