/*
 * Renders an SVG resource into a transparent pixmap fitted inside a box with its aspect ratio
 * kept; an invalid SVG gives a null pixmap.
 */
#include "grafik/svgpicture.h"

#include <QPainter>
#include <QSvgRenderer>

QPixmap svgPicture(const QString &resource, int boxWidth, int boxHeight, qreal devicePixelRatio)
{
    QSvgRenderer renderer(resource);
    if (!renderer.isValid())
        return {};
    const QSizeF size = QSizeF(renderer.defaultSize()).scaled(boxWidth, boxHeight, Qt::KeepAspectRatio);
    // E.g. a 100x50 drawing in a 200x200 box at ratio 2 becomes 200x100 logical and 400x200 device
    // pixels.
    QPixmap pixmap((size * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
    return pixmap;
}
