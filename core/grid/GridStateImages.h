#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

// The state pictures of the fixed value lists of grids: bill states (0 待审核, 1 已审核,
// 2 已作废, then the log states), print states (0 待打印, 1 printed) and bill sources
// (0 电脑端, 1 手机端). The data module owns them and hands them over when it is made;
// before that every picture is empty. UI thread only.
enum class GridImageList
{
    BillStatus,
    PrintStatus,
    BillSource,
};

void SetGridStateImages(const QList<QPixmap> &billStatus, const QList<QPixmap> &printStatus,
                        const QList<QPixmap> &billSource);
// The picture at that index of the list; an empty icon when there is none.
QIcon GridStateImage(GridImageList list, int index);
