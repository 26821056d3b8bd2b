/*
 * Draws a cell's raw numeric value as a horizontal percent bar in the grid's own widget style.
 */
#include "platform/grid/ProgressColumnDelegate.h"

#include "platform/grid/DataGrid.h"

#include <QPainter>
#include <QStyleOptionProgressBar>

#include <algorithm>
#include <cmath>

void ProgressColumnDelegate::paintContent(QPainter *painter, const QRect &rect, const QModelIndex &index,
                                          const GridCellStyle &) const
{
    const QVariant v = index.data(GridModel::RawValueRole);
    QStyleOptionProgressBar opt;
    opt.initFrom(grid());
    opt.rect = rect.adjusted(2, 3, -2, -3);
    opt.minimum = 0;
    opt.maximum = 100;
    const double d = v.toDouble();
    // NaN and infinity become 0 before the cast, since converting NaN to int is undefined. The
    // cast truncates: 99.9 shows as 99%, and 120 is clamped to 100%.
    opt.progress = std::isfinite(d) ? int(std::clamp(d, 0.0, 100.0)) : 0;
    opt.textVisible = true;
    opt.text = QStringLiteral("%1%").arg(opt.progress);
    opt.state |= QStyle::State_Horizontal;
    grid()->style()->drawControl(QStyle::CE_ProgressBar, &opt, painter, grid());
}
