#pragma once

#include "core/frames/MasterListWindow.h"
#include "platform/grid/GridCell.h"

class QAction;
class QMenu;

// "客户目录": the customers page by page under the customer categories, with the customer
// edit form, deletes and the batch updates of category, area, price level and stop flag.
class TFrm_AA_CompanyList : public MasterListWindow
{
    Q_OBJECT
public:
    explicit TFrm_AA_CompanyList(QWidget *owner = nullptr);

    static Setup CompanySetup();
    // The received and outstanding sums painted apart: grey when "0", else bold in the
    // amount colour (received) or white on it (outstanding).
    static void PaintCompanyCell(GridCellStyle &canvas, const GridDataCell &cell);

    QMenu *N5 = nullptr;    // 批量更新
    QAction *N20 = nullptr; // 更新客户类别
    QAction *N3 = nullptr;  // 更新客户区域
    QAction *N4 = nullptr;  // 更新使用价格
    QAction *N2 = nullptr;  // 更新客户标志

    void SpBtAddClick() override;
    void SpBtEditClick() override;

private:
    void openForm(int editFlag);
};
