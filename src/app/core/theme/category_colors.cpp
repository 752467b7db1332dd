#include "core/theme/category_colors.h"

namespace norvel {

const QMap<QString, CategoryColor> &categoryColors()
{
    static const QMap<QString, CategoryColor> table{
        {QStringLiteral("standup"), {QColor::fromRgba(0x3360A5FA), QColor::fromRgba(0xFF60A5FA)}},
        {QStringLiteral("client-call"), {QColor::fromRgba(0x33FBBF24), QColor::fromRgba(0xFFFBBF24)}},
        {QStringLiteral("brainstorm"), {QColor::fromRgba(0x3334D399), QColor::fromRgba(0xFF34D399)}},
        {QStringLiteral("lecture"), {QColor::fromRgba(0x33C084FC), QColor::fromRgba(0xFFC084FC)}},
        {QStringLiteral("1on1"), {QColor::fromRgba(0x33F472B6), QColor::fromRgba(0xFFF472B6)}},
        {QStringLiteral("other"), {QColor::fromRgba(0x33A1A1AA), QColor::fromRgba(0xFFA1A1AA)}},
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
    return it != table.cend() ? *it : table.value(QStringLiteral("other"));
}

QString categoryLabelFor(const QString &category)
{
    return categoryLabels().value(category, category);
}

} // namespace norvel
