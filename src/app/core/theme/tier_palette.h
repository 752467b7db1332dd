#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace norvel {

// How the pill that names a note's analysis tier looks.
struct TierPalette
{
    QString labelKey;
    QColor background;
    QColor foreground; // icon and text
    QColor border;
    QString icon;

    bool operator==(const TierPalette &) const = default;
};

// The palette of one of "device", "lite", "standard", "ultra", "byo" (exact), or none for anything else.
std::optional<TierPalette> tierPalette(const std::optional<QString> &tier, bool dark);

} // namespace norvel
