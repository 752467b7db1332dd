/*
 * Renders named SVG icons from the resources in any colour by replacing the currentColor token
 * with the colour's hex RGB and applying its alpha as painter opacity. The SVG bytes are kept per
 * name for the whole process, and finished pixmaps go into QPixmapCache keyed by name, colour,
 * size and pixel ratio.
 */
#include "presentation/shared/kit/app_icons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace norvel {

QPixmap AppIcons::pixmap(const QString &name, const QColor &color, int size, qreal dpr)
{
    // Painted cards ask for the same few icons on every frame; rendering the SVG each time costs.
    const QString key = QStringLiteral("norvel-icon:%1:%2:%3:%4").arg(name).arg(color.rgba()).arg(size).arg(dpr);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    static QHash<QString, QByteArray> sources;
    auto it = sources.find(name);
    if (it == sources.end()) {
        QFile f(QStringLiteral(":/icons/") + name + QStringLiteral(".svg"));
        // A missing file is stored as empty bytes, so it is never reopened; the renderer is then
        // invalid and the pixmap stays transparent.
        it = sources.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    QByteArray svg = *it;
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QPixmap pm(QSize(size, size) * dpr);
    pm.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    if (renderer.isValid()) {
        QPainter p(&pm);
        p.setOpacity(color.alphaF());
        renderer.render(&p);
    }
    pm.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, pm);
    return pm;
}

QIcon AppIcons::icon(const QString &name, const QColor &color, int size)
{
    QIcon icon;
    icon.addPixmap(pixmap(name, color, size, 1.0));
    icon.addPixmap(pixmap(name, color, size, 2.0));
    return icon;
}

} // namespace norvel
