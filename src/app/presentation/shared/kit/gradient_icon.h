#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace norvel {

// One of our line icons painted with a linear gradient: left to right for Qt::Horizontal, top to
// bottom for Qt::Vertical.
QPixmap gradientIcon(const QString &name, int size, const QColor &from, const QColor &to, Qt::Orientation direction,
                     qreal devicePixelRatio = 1.0);

} // namespace norvel
