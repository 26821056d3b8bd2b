/*
 * Paints a cell's raw bytes as a centred picture, decoding them only when the pixmap cache has no
 * entry under their hash and size. Null, empty or undecodable bytes draw nothing.
 */
#include "platform/grid/ImageColumnDelegate.h"

#include "platform/grid/GridModel.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

void ImageColumnDelegate::paintContent(QPainter *painter, const QRect &rect, const QModelIndex &index,
                                       const GridCellStyle &) const
{
    const QVariant v = index.data(GridModel::RawValueRole);
    if (v.isNull())
        return;
    const QByteArray bytes = v.toByteArray();
    if (bytes.isEmpty())
        return;
    // Decoding is the costly part; a picture shown again comes from the cache.
    const QString key = QStringLiteral("gridimg:%1:%2").arg(qHash(bytes)).arg(bytes.size());
    QPixmap pix;
    if (!QPixmapCache::find(key, &pix)) {
        // A failed decode is not cached, so it is tried again at the next paint.
        if (!pix.loadFromData(bytes))
            return;
        QPixmapCache::insert(key, pix);
    }
    const QRect r = rect.adjusted(1, 1, -1, -1);
    // Pictures only shrink, never grow: 200x100 in a 50x20 area becomes 40x20, drawn 5 pixels in.
    const QPixmap scaled = pix.size().width() > r.width() || pix.size().height() > r.height()
                               ? pix.scaled(r.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                               : pix;
    const QPoint at(r.x() + (r.width() - scaled.width()) / 2, r.y() + (r.height() - scaled.height()) / 2);
    painter->drawPixmap(at, scaled);
}
