/*
 * Sets up a paged goods list and keeps a second grid in step with its current row. A row change or
 * a finished list read stores the row's goodsid in PriceGoodsID, and StartPriceRead then fetches
 * the matching prices through a worker into a detached table, which moves into FDM_Detail1 only if
 * PriceGoodsID still holds the same id. PriceGoodsID and m_priceReading are the shared state: the
 * first says what is wanted, the second keeps a second read from starting. Saving the edit form
 * enters the same path, or reloads the whole page when the row could not be read back.
 */
#include "masterdata/TFrm_AA_GoodsList.h"

#include "core/grid/BuildGridColumns.h"
#include "core/runtime/BusyWorker.h"
#include "core/grid/ColumnSettings.h"
#include "core/grid/GridNumericCell.h"
#include "core/grid/GridStyles.h"
#include "core/frames/ListPager.h"
#include "core/protocol/RecordRequests.h"
#include "core/runtime/SyncProcedure.h"
#include "core/grid/WindowGridOptions.h"
#include "core/session/WindowUtils.h"
#include "masterdata/LoadGoodsThumbnails.h"
#include "masterdata/RecordListSetup.h"
#include "masterdata/TFrm_AA_GoodsEdit1.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"
#include "platform/widgets/ActivityIndicator.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>

#include <memory>

namespace {
// The closure keeps the bare field pointer, so callers must pass text that outlives the window's
// setup, as the string literals below do. With trailingBlank the condition ends in one space:
// "barcode" and 69 give Like("barcode", "69") plus a blank.
MasterSearchMode goodsListField(const char16_t *caption, const char *field, bool trailingBlank = false)
{
    return RecordListSetup::Mode(caption, [field, trailingBlank](const QString &t) {
        return RecordListSetup::Like(field, t) + (trailingBlank ? QStringLiteral(" ") : QString());
    });
}
} // namespace

MasterListWindow::Setup TFrm_AA_GoodsList::GoodsSetup()
{
    using L = RecordListSetup;
    Setup s = L::Make(QStringLiteral("TFrm_AA_GoodsList"), QStringLiteral("产品目录"),
                      QStringLiteral("goods"), QStringLiteral("01009"), true);
    s.searchModes = {
        L::Mode(u"模糊查询",
                [](const QString &t) {
                    // The parenthesis opened before a.tablecode is closed by the last character
                    // appended, so the whole chain of "or" tests stays one operand when something
                    // is joined to it. Name and namecode form an inner pair of their own. A new
                    // field has to go before that closing character, with its own "or".
                    return QStringLiteral(" (a.tablecode like '%") + t + QStringLiteral("%' or ") +
                           QStringLiteral(" (a.name like '%") + t +
                           QStringLiteral("%' or a.namecode like '%") + t + QStringLiteral("%') or") +
                           L::Like("goodsmodal", t) + QStringLiteral("  or") + L::Like("providerno", t) +
                           QStringLiteral(" or") + L::Like("texture_name", t) + QStringLiteral(" or") +
                           L::Like("parea_name", t) + QStringLiteral(" or") + L::Like("unit_name", t) +
                           QStringLiteral(" or") + L::Like("brand_name", t) + QStringLiteral(" or") +
                           L::Like("color_name", t) + QStringLiteral(" or") + L::Like("barcode", t) +
                           QStringLiteral(" or") + L::Like("remark", t) + u')';
                }),
        goodsListField(u"按产品编号查询", "tablecode"),
        L::Mode(u"按产品名称查询", L::NameLike),
        goodsListField(u"按规格型号查询", "goodsmodal"),
        goodsListField(u"按原厂编号查询", "providerno"),
        goodsListField(u"按材质查询", "texture_name"),
        goodsListField(u"按产地查询", "parea_name"),
        goodsListField(u"按单位查询", "unit_name"),
        goodsListField(u"按品牌查询", "brand_name"),
        goodsListField(u"按颜色查询", "color_name"),
        goodsListField(u"按条码查询", "barcode", true),
        goodsListField(u"按备注查询", "remark", true),
        L::Mode(u"显示全部"),
    };
    return s;
}

// GoodsSetup is static because its result is needed for the base class, before any member of this
// class exists.
TFrm_AA_GoodsList::TFrm_AA_GoodsList(QWidget *owner) : MasterListWindow(GoodsSetup(), owner)
{
    for (HttpClient *c : {&NHP_Detail1, &NHP_DetailCfg, &NHP_File1})
        c->setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);
    SpdOperator = addRecordButton("SpdOperator", QStringLiteral("图文管理"));

    // The customer prices below the list.
    DetailTabs = new QTabWidget(this);
    DetailTabs->setObjectName(QStringLiteral("cxPageControl2"));
    cxGDBTV_D1 = new DataGrid(DetailTabs);
    cxGDBTV_D1->setObjectName(QStringLiteral("cxGDBTV_D1"));
    // The grid is a child widget while the table is a member, so the grid outlives the table
    // during destruction; the destructor unbinds them for that reason.
    cxGDBTV_D1->setTable(&FDM_Detail1);
    cxGDBTV_D1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGDBTV_D1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGDBTV_D1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxGDBTV_D1->setIndicatorWidth(35);
    cxGDBTV_D1->setIndicatorDrawHandler(DrawRowNumberIndicator);
    cxGDBTV_D1->setCellDrawHandler(DrawNumericCell);
    cxGDBTV_D1->setWordWrap(true);
    cxGDBTV_D1->horizontalHeader()->setSectionsMovable(false);
    ApplyGridStyles(cxGDBTV_D1);
    DetailTabs->addTab(cxGDBTV_D1, QStringLiteral("客户价格"));
    AID_Detail1 = new ActivityIndicator(cxGDBTV_D1);
    AID_Detail1->setObjectName(QStringLiteral("AID_Detail1"));
    AID_Detail1->setFixedSize(32, 32);
    AID_Detail1->hide();
    RightSplitter->addWidget(DetailTabs);
    RightSplitter->setStretchFactor(0, 1);
    // The price pane asks for 204 pixels and the list for the rest less 120, but never below 200:
    // a height of 800 gives 476, while 480 would give 156 and is raised to 200. With stretch 1 on
    // index 0, later growth goes to the list.
    RightSplitter->setSizes({qMax(200, height() - 204 - 120), 204});

    Pager->LineGrid = cxGDBTV_D1;
    Pager->LineTable = &FDM_Detail1;
    // Pictures are fetched through NHP_File1, a client separate from the one the price read uses.
    Pager->Source.afterRead = [this](MemTable &rows) { LoadGoodsThumbnails(rows, NHP_File1); };

    using L = RecordListSetup;
    N2 = L::AddBatchMenu(this, "N2");
    N20 = L::AddBatchItem(N2, "N20", QStringLiteral("更新产品类别"));
    L::ConnectCategoryBatch(this, N20, QStringLiteral("goods"), QStringLiteral("产品分类"));
    // The dictionaries by their picker kinds, then the stop flag.
    const struct
    {
        // A reference to the member pointer, so that the loop's assignment lands in the window's
        // own N4, N3 and so on, not in a copy.
        QAction *&action;
        const char *name;
        const char16_t *caption;
        int kind;
        const char *idField;
    } values[] = {
        {N4, "N4", u"更新产品材质", 0, "textureid"},       {N3, "N3", u"更新产品产地", 1, "pareaid"},
        {N9, "N9", u"更新产品单位", 2, "unitid"},          {N23, "N23", u"更新产品品牌", 3, "brandid"},
        {N14, "N14", u"更新产品颜色", 4, "colorid"},       {N5, "N5", u"更新存放仓库", 5, "storeid"},
        {N11, "N11", u"更新包装方式", 6, "packingtypeid"}, {N12, "N12", u"更新批准文号", 7, "approvalnoid"},
        {N21, "N21", u"更新产品标志", -10, "useflag"}};
    // The first entry, for example, stores the new action in N4 and connects it with kind 0 and
    // the column textureid. The kind and the id column of an entry belong together and must be
    // changed together.
    for (const auto &v : values) {
        v.action = L::AddBatchItem(N2, v.name, QString::fromUtf16(v.caption));
        L::ConnectValueBatch(this, v.action, v.kind, QLatin1String(v.idField));
    }
    connect(SpdOperator, &QPushButton::clicked, this, &TFrm_AA_GoodsList::SpdOperatorClick);
    connect(cxGDBTV_M, &DataGrid::currentTableRowChanged, this,
            &TFrm_AA_GoodsList::cxGDBTV_MSelectionChanged);
    // The first row a read selects may be the row that was current before it.
    connect(Pager, &ListPager::listReadFinished, this, [this] {
        // In that case no row change is signalled, so the prices are asked for here. An empty list
        // is left to afterRowsWalked, which clears the price grid.
        if (cxGDBTV_M->recordCount() > 0)
            cxGDBTV_MSelectionChanged();
    });
}

TFrm_AA_GoodsList::~TFrm_AA_GoodsList()
{
    // Members are destroyed before the base class deletes its child widgets, so without this the
    // grid would still point at a destroyed FDM_Detail1.
    cxGDBTV_D1->setTable(nullptr);
}

// The column settings are read first, and the grid is touched only inside Synchronize, where the
// QPointer tells whether the window still exists. Both WindowGridOptions calls use index 1, so the
// columns are built for the grid they were read for.
void TFrm_AA_GoodsList::loadMoreGridSettings()
{
    const QString gridName = WindowGridOptions(setup().windowClass, 1).gridName;
    LoadGridColumns(FDM_DetailCfg, NHP_DetailCfg, gridName, true);
    QPointer<TFrm_AA_GoodsList> self(this);
    Synchronize([self] {
        if (!self)
            return;
        ApplyGridColumns(self->cxGDBTV_D1, BuildGridColumns(self->FDM_DetailCfg,
                                                            WindowGridOptions(self->setup().windowClass, 1)));
        // Closing drops rows and structure, so it must come after the columns have been built.
        self->FDM_DetailCfg.close();
    });
}

void TFrm_AA_GoodsList::afterRowsWalked()
{
    if (listIsEmpty()) {
        FDM_Detail1.close();
        cxGDBTV_D1->refresh();
    }
}

// ---- Customer prices

void TFrm_AA_GoodsList::cxGDBTV_MSelectionChanged()
{
    if (Pager->ListReady == 0)
        return;
    const int row = cxGDBTV_M->currentTableRow();
    const int key = FDM_Master1.fieldIndex(QStringLiteral("goodsid"));
    // No current row or no goodsid column gives 0, meaning no goods. Storing it before the test
    // also disowns a running read: if goods 7 is being read, 0 no longer equals 7 and its rows are
    // dropped.
    PriceGoodsID = row >= 0 && key >= 0 ? FDM_Master1.value(row, key).toLongLong() : 0;
    if (PriceGoodsID <= 0) {
        FDM_Detail1.close();
        cxGDBTV_D1->refresh();
        return;
    }
    StartPriceRead();
}

// Quick selections collapse into the latest one. With goods 5 being read, selecting 7 and then 9
// only changes PriceGoodsID; when 5 ends, 9 is read and 7 is skipped.
void TFrm_AA_GoodsList::StartPriceRead()
{
    // One read at a time; the running one looks at PriceGoodsID again when it ends.
    if (m_priceReading || PriceGoodsID <= 0)
        return;
    m_priceReading = true;
    // The id is fixed for this read, so the query and the later comparisons agree even when the
    // selection moves on.
    const qint64 id = PriceGoodsID;
    QPointer<TFrm_AA_GoodsList> self(this);
    // The worker fills this detached table because a MemTable may be used by one thread at a time
    // and the grid is showing FDM_Detail1. The closures share its ownership.
    auto rows = std::make_shared<MemTable>();
    WorkerPlan plan;
    plan.busyOn = [self] {
        if (self)
            ShowGridActivity(self->cxGDBTV_D1, self->AID_Detail1, true);
    };
    plan.work = [self, id, rows] {
        if (!self)
            return;
        SrvGetPackData(*rows, self->NHP_Detail1, 0, QStringLiteral("v_aa_goodsprice a"), QStringLiteral("*"),
                       QStringLiteral("by_companyno asc"), 1,
                       QStringLiteral("goodsid=") + QString::number(id));
        Synchronize([self, id, rows] {
            // A read the selection has left behind lands nowhere.
            if (!self || self->PriceGoodsID != id)
                return;
            // An inactive table means the read delivered nothing; closing then keeps the previous
            // goods' prices from staying on view.
            if (rows->isActive())
                self->FDM_Detail1.takeRows(std::move(*rows));
            else
                self->FDM_Detail1.close();
        });
    };
    plan.busyOff = [self, id] {
        if (!self)
            return;
        ShowGridActivity(self->cxGDBTV_D1, self->AID_Detail1, false);
        // Must be cleared before the restart below, or StartPriceRead would return at once.
        self->m_priceReading = false;
        // Going from 5 to 7 and back to 5 during the read leaves the ids equal, so no second read
        // starts. A PriceGoodsID of 0 differs, but StartPriceRead refuses it.
        if (self->PriceGoodsID != id)
            self->StartPriceRead();
    };
    RunWorker(this, std::move(plan));
}

// ---- Records

void TFrm_AA_GoodsList::openForm(int editFlag)
{
    auto form = RecordListSetup::MakeForm<TFrm_AA_GoodsEdit1>(this, editFlag);
    // The button stays only for adding, which passes 0; editing passes 1.
    if (editFlag != 0)
        form->BitBtn1->hide();
    form->exec();
    // Both results are copied out before reset destroys the form.
    const bool saved = form->RecordSaved != 0;
    const bool reread = form->ReadBackFailed != 0;
    form.reset();
    if (!saved)
        return;
    // A saved row the form could not read back is not in the grid: read the page again.
    if (reread) {
        Pager->Refresh();
        return;
    }
    // The row comes from the table's cursor here, not from the grid's selection. The read is
    // started directly, so the prices are fetched even if the goods are the same as before.
    const int key = FDM_Master1.fieldIndex(QStringLiteral("goodsid"));
    const int row = FDM_Master1.currentRow();
    PriceGoodsID = row >= 0 && key >= 0 ? FDM_Master1.value(row, key).toLongLong() : 0;
    StartPriceRead();
}

void TFrm_AA_GoodsList::SpBtAddClick()
{
    if (RecordListSetup::MayOpenForm(*this, 0))
        openForm(0);
}

void TFrm_AA_GoodsList::SpBtEditClick()
{
    if (RecordListSetup::MayOpenForm(*this, 1))
        openForm(1);
}

void TFrm_AA_GoodsList::SpdOperatorClick()
{
    if (listIsEmpty())
        return;
    const int row = cxGDBTV_M->currentTableRow();
    const int key = FDM_Master1.fieldIndex(QStringLiteral("goodsid"));
    // A missing column gives index -1, which must not reach value().
    if (row < 0 || key < 0)
        return;
    const int id = FDM_Master1.value(row, key).toInt();
    ShowPicFiles(0, id, id);
}
