/*
 * Keeps the three picture lists in one function-level static, which SetGridStateImages fills and
 * GridStateImage reads.
 */
#include "core/grid/GridStateImages.h"

namespace {

struct GridStateImageLists
{
    QList<QPixmap> billStatus;
    QList<QPixmap> printStatus;
    QList<QPixmap> billSource;
};

GridStateImageLists &gridStateImageLists()
{
    static GridStateImageLists lists;
    return lists;
}

} // namespace

void SetGridStateImages(const QList<QPixmap> &billStatus, const QList<QPixmap> &printStatus,
                        const QList<QPixmap> &billSource)
{
    // Replaces all three lists together, so a later call drops the earlier pictures.
    gridStateImageLists() = {billStatus, printStatus, billSource};
}

QIcon GridStateImage(GridImageList list, int index)
{
    const GridStateImageLists &l = gridStateImageLists();
    const QList<QPixmap> &pixmaps = list == GridImageList::BillStatus    ? l.billStatus
                                    : list == GridImageList::PrintStatus ? l.printStatus
                                                                         : l.billSource;
    // With three pictures the indexes 0 to 2 are valid; -1, 3 or a null picture gives the empty
    // icon.
    if (index < 0 || index >= pixmaps.size() || pixmaps.at(index).isNull())
        return {};
    return QIcon(pixmaps.at(index));
}
