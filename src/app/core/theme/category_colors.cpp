/*
 * Keeps two fixed tables keyed by the six category strings, one of colour pairs and one of display
 * labels, and looks categories up in them with fallbacks. Each table is built once on first use
 * and returned by reference, so callers never pay to rebuild it.
 */
#include "core/theme/category_colors.h"

#include "core/theme/app_colors.h"

namespace norvel {

const QMap<QString, CategoryColor> &categoryColors()
{
    using namespace AppColors;
    // The foreground is the opaque accent; the background is the same accent passed through
    // withAlpha with 0x33.
    static const QMap<QString, CategoryColor> table{
        {QStringLiteral("standup"), {withAlpha(blue400, 0x33), QColor::fromRgba(blue400)}},
        {QStringLiteral("client-call"), {withAlpha(amber400, 0x33), QColor::fromRgba(amber400)}},
        {QStringLiteral("brainstorm"), {withAlpha(emerald400, 0x33), QColor::fromRgba(emerald400)}},
        {QStringLiteral("lecture"), {withAlpha(purple400, 0x33), QColor::fromRgba(purple400)}},
        {QStringLiteral("1on1"), {withAlpha(pink400, 0x33), QColor::fromRgba(pink400)}},
        {QStringLiteral("other"), {withAlpha(zinc400, 0x33), QColor::fromRgba(zinc400)}},
    };
    return table;
}

const QMap<QString, QString> &categoryLabels()
{
    static const QMap<QString, QString> table{
        {QStringLiteral("standup"), QStringLiteral("Standup")},
        {QStringLiteral("client-call"), QStringLiteral("Client Call")},
        {QStringLiteral("brainstorm"), QStringLiteral("Brainstorm")},
        {QStringLiteral("lecture"), QStringLiteral("Lecture")},
        {QStringLiteral("1on1"), QStringLiteral("1:1")},
        {QStringLiteral("other"), QStringLiteral("Other")},
    };
    return table;
}

CategoryColor categoryColorFor(const QString &category)
{
    const auto &table = categoryColors();
    auto it = table.constFind(category);
    // Keys match exactly, so "Standup" or an empty string falls back to the "other" colours.
    return it != table.cend() ? *it : table.value(QStringLiteral("other"));
}

QString categoryLabelFor(const QString &category)
{
    // An unknown key serves as its own label, so "retro" shows as "retro".
    return categoryLabels().value(category, category);
}

} // namespace norvel
