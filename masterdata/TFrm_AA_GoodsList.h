#pragma once

#include "core/frames/MasterListWindow.h"

class ActivityIndicator;
class QAction;
class QMenu;
class QPushButton;
class QTabWidget;

// "产品目录": the goods page by page under the goods categories, with their small pictures
// and, below, the customer prices of the selected goods; the goods edit form, deletes, the
// batch updates of category, dictionaries and stop flag, and the picture gallery.
class TFrm_AA_GoodsList : public MasterListWindow
{
    Q_OBJECT
public:
    explicit TFrm_AA_GoodsList(QWidget *owner = nullptr);
    ~TFrm_AA_GoodsList() override;

    static Setup GoodsSetup();

    qint64 PriceGoodsID = 0;

    QPushButton *SpdOperator = nullptr; // 图文管理
    QTabWidget *DetailTabs = nullptr;   // 客户价格
    DataGrid *cxGDBTV_D1 = nullptr;
    ActivityIndicator *AID_Detail1 = nullptr;
    QMenu *N2 = nullptr; // 批量更新
    QAction *N20 = nullptr;
    QAction *N4 = nullptr;
    QAction *N3 = nullptr;
    QAction *N9 = nullptr;
    QAction *N23 = nullptr;
    QAction *N14 = nullptr;
    QAction *N5 = nullptr;
    QAction *N11 = nullptr;
    QAction *N12 = nullptr;
    QAction *N21 = nullptr;

    MemTable FDM_Detail1;
    MemTable FDM_DetailCfg;
    HttpClient NHP_Detail1;
    HttpClient NHP_DetailCfg;
    HttpClient NHP_File1;

    void SpBtAddClick() override;
    void SpBtEditClick() override;
    void SpdOperatorClick();
    // A change of the list's current row: the customer prices of its goods.
    void cxGDBTV_MSelectionChanged();
    // Reads the customer prices of PriceGoodsID; a read asked for while one runs follows it.
    void StartPriceRead();

protected:
    void loadMoreGridSettings() override;
    void afterRowsWalked() override;

private:
    void openForm(int editFlag);

    bool m_priceReading = false;
};
