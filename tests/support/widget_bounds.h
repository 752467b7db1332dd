#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace norvel::test {

// The shown widgets under root whose right edge lies past window's, each named with where it ends: what
// a too narrow window cuts off.
inline QStringList widgetsPastRightEdge(const QWidget *root, const QWidget *window)
{
    QStringList outside;
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->width() == 0)
            continue;
        const int right = w->mapTo(window, QPoint(w->width(), 0)).x();
        if (right > window->width())
            outside << QStringLiteral("%1 (%2) ends at %3")
                           .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()))
                           .arg(right);
    }
    return outside;
}

} // namespace norvel::test
