#pragma once

#include <QColor>
#include <QMap>
#include <QString>

namespace norvel {

// The two colours that mark a note category: a tinted background and the foreground.
struct CategoryColor
{
    QColor background;
    QColor foreground;

    bool operator==(const CategoryColor &) const = default;
};

// The six coloured categories.
const QMap<QString, CategoryColor> &categoryColors();
// Their fixed English labels.
const QMap<QString, QString> &categoryLabels();

// Any other category takes the colours of "other" and shows its own value as the label.
CategoryColor categoryColorFor(const QString &category);
QString categoryLabelFor(const QString &category);

} // namespace norvel
