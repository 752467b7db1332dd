#pragma once

namespace norvel {

// Something a theme carries besides its palette, found by its type.
struct ThemeExtension
{
    virtual ~ThemeExtension() = default;
};

} // namespace norvel
