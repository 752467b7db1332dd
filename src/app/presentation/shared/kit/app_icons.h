#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace norvel {

// Our line icons (resources/icons/<name>.svg, drawn in "currentColor") in any colour.
class AppIcons
{
public:
    static QPixmap pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio = 1.0);
    static QIcon icon(const QString &name, const QColor &color, int size = 24);
};

} // namespace norvel
