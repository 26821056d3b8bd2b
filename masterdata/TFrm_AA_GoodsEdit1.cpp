/*
 * Builds the product window with its two tabs, reads the product and its customer prices, and
 * saves both in one request. The product row sits in FDM_Edit1 and is copied into the controls,
 * while the price rows in FDM_Detail1 are edited in the grid directly. A save runs from
 * ValidateGoods, which posts open edits and checks them, through SaveGoodsWorker, which copies the
 * controls, to SaveGoods, which sends the request and reads the row back, and ends in
 * SaveFinished. The dictionary boxes, price edits and user-defined fields are matched to their
 * columns by position, so their lists must keep one order.
 */
#include "masterdata/TFrm_AA_GoodsEdit1.h"

#include "core/session/AccountSettings.h"
#include "core/runtime/BusyWorker.h"
#include "core/runtime/Clock.h"
#include "core/protocol/DeltaPack.h"
#include "core/protocol/DetailRows.h"
#include "core/protocol/Endpoints.h"
#include "core/grid/GridNumericCell.h"
#include "core/grid/GridStyles.h"
#include "core/runtime/MessageSink.h"
#include "core/numbers/NumberFormats.h"
#include "core/protocol/RecordRequests.h"
#include "core/protocol/ServerRequest.h"
#include "core/session/Session.h"
#include "core/runtime/SyncProcedure.h"
#include "core/lookup/TFrm_AA_OneQuery.h"
#include "core/lookup/TFrm_AA_TwoQuery.h"
#include "core/session/WindowUtils.h"
#include "masterdata/CopySavedRowToHost.h"
#include "masterdata/GoodsSaveRequest.h"
#include "masterdata/RecordSaveLists.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"
#include "platform/grid/PopupColumnDelegate.h"
#include "platform/widgets/ActivityIndicator.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/PopupEdit.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
constexpr int kGoodsRemarkLength = 500;

// Joins a drop-down box with its dictionary: table and key serve the picker, and column is the
// product column whose text is shown and saved.
struct GoodsEditDictionary
{
    const char *box;
    const char *table;
    const char *key;
    const char *column;
};
// The order is fixed by its users: the constructor gives the boxes their member names by index,
// and reading, saving and the picker go by the same index. Entry 2, for instance, is Box_Unit with
// the table aa_unit, the key unitid and the product column unit_name.
const GoodsEditDictionary kGoodsEditDictionaries[] = {
    {"Box_Texture", "aa_texture", "textureid", "texture_name"},
    {"Box_Parea", "aa_parea", "pareaid", "parea_name"},
    {"Box_Unit", "aa_unit", "unitid", "unit_name"},
    {"Box_Brand", "aa_brand", "brandid", "brand_name"},
    {"Box_Color", "aa_color", "colorid", "color_name"},
    {"Box_Store", "aa_store", "storeid", "store_name"},
    {"Box_Packingtype", "aa_packingtype", "packingtypeid", "packingtype_name"},
    {"Box_Approvalno", "aa_approvalno", "approvalnoid", "approvalno_name"},
};

CurrencyEdit *goodsEditNumber(const char *name, int kind, QWidget *parent)
{
    auto *e = new CurrencyEdit(parent);
    e->setObjectName(QLatin1String(name));
    // A negative kind leaves the edit without the standard number setup; the caller then sets
    // decimals and format itself, as for Edit14.
    if (kind >= 0)
        SetupNumberEdit(kind, e);
    return e;
}

} // namespace

// Creates the controls before the layouts, pickers and Enter chain that refer to them. In the
// field layout nineteen fields come before the bar code, which makes it the second of its row; it
// reaches over the third place, and the empty pair after it uses that place up, so that 自定义1
// begins a new row.
TFrm_AA_GoodsEdit1::TFrm_AA_GoodsEdit1(QWidget *parent) : ListRecordForm(parent)
{
    setObjectName(QStringLiteral("Frm_AA_GoodsEdit1"));
    setWindowTitle(QStringLiteral("产品资料"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(9);
    setFont(font);

    // Top: name and name code, code and model.
    GridPanel1 = new QWidget(this);
    GridPanel1->setObjectName(QStringLiteral("GridPanel1"));
    Edit1 = TextField("Edit1", 200, GridPanel1);
    Edit2 = TextField("Edit2", 200, GridPanel1);
    Edit3 = TextField("Edit3", 50, GridPanel1);
    Edit4 = TextField("Edit4", 100, GridPanel1);
    LabelName = FieldCaption(QStringLiteral("产品名称："), GridPanel1);
    LabelName->setObjectName(QStringLiteral("Label1"));
    LabelName->setStyleSheet(QStringLiteral("color: red;"));
    LabelCode = FieldCaption(QStringLiteral("产品编号："), GridPanel1);
    LabelCode->setObjectName(QStringLiteral("Label3"));
    layOutTitleRows(GridPanel1, {{LabelName, Edit1},
                                 {FieldCaption(QStringLiteral("助记码："), GridPanel1), Edit2},
                                 {LabelCode, Edit3},
                                 {FieldCaption(QStringLiteral("规格型号："), GridPanel1), Edit4}});
    Edit3->setPlaceholderText(QStringLiteral("新增时留空，系统自动编号"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("基本信息"));
    PageControl1->addTab(TabSheet2, QStringLiteral("客户价格"));

    GridPanel2 = new QWidget(TabSheet1);
    GridPanel2->setObjectName(QStringLiteral("GridPanel2"));
    Edit5 = TextField("Edit5", 50, GridPanel2);
    Box_Goodstype = PickerBox("Box_Goodstype", GridPanel2);
    // Appending in table order is what makes m_dictionaryBoxes[i] belong to
    // kGoodsEditDictionaries[i].
    for (const GoodsEditDictionary &d : kGoodsEditDictionaries)
        m_dictionaryBoxes.append(PickerBox(d.box, GridPanel2));
    Box_Texture = m_dictionaryBoxes[0];
    Box_Parea = m_dictionaryBoxes[1];
    Box_Unit = m_dictionaryBoxes[2];
    Box_Brand = m_dictionaryBoxes[3];
    Box_Color = m_dictionaryBoxes[4];
    Box_Store = m_dictionaryBoxes[5];
    Box_Packingtype = m_dictionaryBoxes[6];
    Box_Approvalno = m_dictionaryBoxes[7];
    Edit6 = TextField("Edit6", 50, GridPanel2);
    Edit10 = goodsEditNumber("Edit10", NumberPrice, GridPanel2);
    Edit8 = goodsEditNumber("Edit8", NumberPrice, GridPanel2);
    Edit9 = goodsEditNumber("Edit9", NumberPrice, GridPanel2);
    Edit11 = goodsEditNumber("Edit11", NumberPrice, GridPanel2);
    Edit12 = goodsEditNumber("Edit12", NumberPrice, GridPanel2);
    Edit13 = goodsEditNumber("Edit13", NumberPrice, GridPanel2);
    // The order is that of the columns price, price2 to price6, not that of the control numbers:
    // the first is Edit10 and the second Edit8. ShowGoodsRecord and CollectFields both rely on it.
    m_priceEdits = {Edit10, Edit8, Edit9, Edit11, Edit12, Edit13};
    // A calculator edit: the price kind's display format, no rounding of what is typed.
    Edit14 = goodsEditNumber("Edit14", -1, GridPanel2);
    Edit14->setDecimalPlaces(-1);
    Edit14->setDisplayFormat(NumberDisplayFormat(NumberPrice));
    QFont bold = Edit14->font();
    bold.setBold(true);
    Edit14->setFont(bold);
    Edit14->setStyleSheet(QStringLiteral("color: rgb(255, 53, 154);"));
    Edit15 = goodsEditNumber("Edit15", NumberWeight, GridPanel2);
    Edit7 = TextField("Edit7", 50, GridPanel2);
    Edit16 = TextField("Edit16", 50, GridPanel2);
    Edit17 = TextField("Edit17", 50, GridPanel2);
    Edit18 = TextField("Edit18", 50, GridPanel2);
    Edit19 = TextField("Edit19", 50, GridPanel2);
    Edit20 = TextField("Edit20", 50, GridPanel2);
    Edit21 = TextField("Edit21", 50, GridPanel2);
    F_Edit1 = goodsEditNumber("F_Edit1", NumberQuantity, GridPanel2);
    F_Edit2 = goodsEditNumber("F_Edit2", NumberQuantity, GridPanel2);
    F_Edit3 = goodsEditNumber("F_Edit3", NumberArea, GridPanel2);
    F_Edit4 = goodsEditNumber("F_Edit4", NumberArea, GridPanel2);
    F_Edit5 = goodsEditNumber("F_Edit5", NumberWeight, GridPanel2);
    F_Edit6 = goodsEditNumber("F_Edit6", NumberWeight, GridPanel2);
    Memo1 = makeRemarkMemo(GridPanel2, kGoodsRemarkLength);
    CheckBox1 = new QCheckBox(GridPanel2);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    LB_UpdateLog = new QLabel(QStringLiteral("管理员最后更新于2020-03-19 12:36:00"), GridPanel2);
    LB_UpdateLog->setObjectName(QStringLiteral("LB_UpdateLog"));

    // Three label and field pairs a row, in the order of the Enter chain; the bar code
    // stands over three columns.
    QGridLayout *grid = layOutRecordFields(GridPanel2,
                                           {
                                               {u"原厂编号：", Edit5},
                                               {u"类别：", Box_Goodstype},
                                               {u"材质：", Box_Texture},
                                               {u"产地：", Box_Parea},
                                               {u"单位：", Box_Unit},
                                               {u"品牌：", Box_Brand},
                                               {u"颜色：", Box_Color},
                                               {u"存放仓库：", Box_Store},
                                               {u"包装方式：", Box_Packingtype},
                                               {u"批准文号：", Box_Approvalno},
                                               {u"保质期：", Edit6},
                                               {u"单价1：", Edit10},
                                               {u"单价2：", Edit8},
                                               {u"单价3：", Edit9},
                                               {u"单价4：", Edit11},
                                               {u"单价5：", Edit12},
                                               {u"单价6：", Edit13},
                                               {u"成本价：", Edit14},
                                               {u"单重：", Edit15},
                                               {u"条码：", Edit7, 3},
                                               {nullptr, nullptr},
                                               {u"自定义1：", Edit16},
                                               {u"自定义2：", Edit17},
                                               {u"自定义3：", Edit18},
                                               {u"自定义4：", Edit19},
                                               {u"自定义5：", Edit20},
                                               {u"自定义6：", Edit21},
                                               {u"参数1：", F_Edit1},
                                               {u"参数2：", F_Edit2},
                                               {u"参数3：", F_Edit3},
                                               {u"参数4：", F_Edit4},
                                               {u"参数5：", F_Edit5},
                                               {u"参数6：", F_Edit6},
                                           },
                                           Memo1, 54, CheckBox1, LB_UpdateLog);
    grid->setVerticalSpacing(4);
    auto *sheet1 = new QVBoxLayout(TabSheet1);
    sheet1->setContentsMargins(0, 0, 0, 0);
    sheet1->addWidget(GridPanel2);

    // Customer prices.
    SpeedButton1 = new QPushButton(QStringLiteral("添加(&A)"), TabSheet2);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton3 = new QPushButton(QStringLiteral("删除(&D)"), TabSheet2);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    for (QPushButton *b : {SpeedButton1, SpeedButton3}) {
        b->setFlat(true);
        b->setAutoDefault(false);
    }
    cxGrid2 = new DataGrid(TabSheet2);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    ApplyGridStyles(cxGrid2);
    // The grid works on the table itself, so what is typed there is what SaveGoods packs later.
    cxGrid2->setTable(&FDM_Detail1);
    // Without sorting an appended record stays the last row, and SpeedButton1Click counts on that
    // when it opens the new row for typing.
    cxGrid2->setSortingEnabled(false);
    cxGrid2->horizontalHeader()->setSectionsMovable(false);
    GridColumn customer = GridColumn::make(QStringLiteral("by_companyname"), QStringLiteral("客户名称"), 260,
                                           GridEditorKind::Popup);
    GridColumn price =
        GridColumn::make(QStringLiteral("price"), QStringLiteral("单价"), 90, GridEditorKind::Currency);
    price.decimalPlaces = 10;
    price.displayFormat = QStringLiteral("#.##########");
    // The customer column has to stay first, since a new row is opened for typing at column 0.
    cxGrid2->setColumns(
        {customer, price, GridColumn::make(QStringLiteral("remark"), QStringLiteral("备注"), 300)});
    cxGrid2->setIndicatorWidth(35);
    cxGrid2->setIndicatorDrawHandler(&DrawRowNumberIndicator);
    cxGrid2->setCellDrawHandler(&DrawNumericCell);
    cxGrid2->setEnterMovesToNextCell(true);
    cxGrid2->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                             QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    auto *priceButtons = new QHBoxLayout;
    priceButtons->addWidget(SpeedButton1);
    priceButtons->addWidget(SpeedButton3);
    priceButtons->addStretch();
    auto *sheet2 = new QVBoxLayout(TabSheet2);
    sheet2->setContentsMargins(2, 2, 2, 2);
    sheet2->addLayout(priceButtons);
    sheet2->addWidget(cxGrid2, 1);

    // Buttons and indicators on the right.
    AID_Price = new ActivityIndicator(this);
    AID_Price->setObjectName(QStringLiteral("AID_Price"));
    Panel1 = makeSideColumn({AID_Price});

    // The drop-down panels: category tree, dictionary picker, customer picker.
    setupCategoryPicker(Box_Goodstype, Box_Texture);

    // One panel serves all eight dictionary boxes, so it has no fixed table here and is directed
    // to the right one whenever a box opens it.
    Frm_AA_OneQuery1 =
        makeQueryPanel<TFrm_AA_OneQuery>(PL_OneQuery, "PL_OneQuery", {300, 300}, "Frm_AA_OneQuery1");
    Frm_AA_TwoQuery1 =
        makeQueryPanel<TFrm_AA_TwoQuery>(PL_TwoQuery, "PL_TwoQuery", {600, 300}, "Frm_AA_TwoQuery1");

    for (int i = 0; i < m_dictionaryBoxes.size(); ++i) {
        PopupEdit *box = m_dictionaryBoxes[i];
        box->setPopupControl(PL_OneQuery);
        // The pointer is captured by value, so each handler keeps its own box after the loop has
        // moved on.
        connect(box, &PopupEdit::initPopup, this, [this, box] { DictionaryInitPopup(box); });
    }
    // This has to follow setColumns, which defines the column that is looked up by name here. If
    // the column has no popup delegate, the customer panel is simply not attached.
    const int customerColumn = cxGrid2->columnIndex(QStringLiteral("by_companyname"));
    if (auto *popup = qobject_cast<PopupColumnDelegate *>(cxGrid2->itemDelegateForColumn(customerColumn))) {
        popup->setPopupControl(PL_TwoQuery);
        popup->setInitHandler([this](const QModelIndex &, PopupEdit *) { CustomerInitPopup(); });
    }

    layOutBesideSideColumn(GridPanel1, PageControl1, Panel1);
    setFixedSize(844, 521);

    // The Enter chain; after the last field the first save button that can be pressed.
    QList<QWidget *> chain = {Edit1, Edit2, Edit3, Edit4, Edit5, Box_Goodstype};
    for (PopupEdit *b : m_dictionaryBoxes)
        chain.append(b);
    // The price edits follow in the order they have on the sheet. The remark and the price grid
    // are not part of the chain.
    chain += QList<QWidget *>{Edit6,   Edit10,  Edit8,   Edit9,   Edit11,  Edit12, Edit13, Edit14,
                              Edit15,  Edit7,   Edit16,  Edit17,  Edit18,  Edit19, Edit20, Edit21,
                              F_Edit1, F_Edit2, F_Edit3, F_Edit4, F_Edit5, F_Edit6};
    // The button is looked up when the chain reaches its end, not while the window is built,
    // because which one can be pressed may have changed by then.
    setEnterChain(chain, [this]() -> QWidget * { return firstSaveButton(); });

    connectRecordHandlers();
    connect(SpeedButton1, &QPushButton::clicked, this, &TFrm_AA_GoodsEdit1::SpeedButton1Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &TFrm_AA_GoodsEdit1::SpeedButton3Click);
}

TFrm_AA_GoodsEdit1::~TFrm_AA_GoodsEdit1()
{
    // The grid is a child widget, which Qt deletes in the base class destructor, after the members
    // of the form are gone. Unbinding it here keeps it from pointing at a table that no longer
    // exists.
    cxGrid2->setTable(nullptr);
}

// Starts two separate reads, one for the product and one for its prices, the second by the
// RecordID that holds at this moment. The captions are handled for the two panels that carry
// labels.
void TFrm_AA_GoodsEdit1::FormShow()
{
    startRecordForm(QStringLiteral("01009"), QStringLiteral("goodsid"));
    startCategoryTree(QStringLiteral("aa_goodstype"), QStringLiteral("goodstypeid"));
    LoadGoodsRecord();
    LoadGoodsPrices(RecordID);
    startLabelCaptions(QStringLiteral("产品目录主项"), {GridPanel1, GridPanel2});
}

// --- Reading ---------------------------------------------------------------------------------

void TFrm_AA_GoodsEdit1::GoodsEditBusy(bool on, const QString &text)
{
    RecordFormBusy(on, text);
}

void TFrm_AA_GoodsEdit1::LoadGoodsRecord()
{
    loadRecord(QStringLiteral("v_aa_goodslist a"), QStringLiteral("goodsid"), [this] { ShowGoodsRecord(); });
}

// Shows the row in FDM_Edit1, or hands over to ShowNewRecord if EditFlag is 0. If the read brought
// no row, the two small lambdas return empty text and 0, so the fields end up blank instead of
// keeping older content.
void TFrm_AA_GoodsEdit1::ShowGoodsRecord()
{
    if (EditFlag == 0) {
        ShowNewRecord();
        return;
    }
    const MemTable &r = FDM_Edit1;
    const bool has = r.isActive() && r.rowCount() > 0;
    const auto text = [&](const char *column) {
        return has ? CellText(r, QLatin1String(column)) : QString();
    };
    const auto number = [&](const char *column) { return has ? CellNumber(r, QLatin1String(column)) : 0.0; };
    Edit1->setText(text("name"));
    Edit2->setText(text("namecode"));
    Edit3->setText(text("tablecode"));
    Edit4->setText(text("goodsmodal"));
    Edit5->setText(text("providerno"));
    // The category is saved by the id in its tag, and the text set after it is for display only.
    Box_Goodstype->setTag(has ? qint64(CellNumber(r, QStringLiteral("goodstypeid"))) : 0);
    Box_Goodstype->setText(text("by_goodstype"));
    // The dictionary entries are the opposite case: the product row stores their text, so the tag
    // is just set back to 0.
    for (int i = 0; i < m_dictionaryBoxes.size(); ++i) {
        m_dictionaryBoxes[i]->setText(text(kGoodsEditDictionaries[i].column));
        m_dictionaryBoxes[i]->setTag(0);
    }
    Edit6->setText(text("pdays"));
    const char *prices[] = {"price", "price2", "price3", "price4", "price5", "price6"};
    // Pairs prices[i] with m_priceEdits[i]; for i = 1 the column price2 goes into Edit8.
    for (int i = 0; i < 6; ++i)
        m_priceEdits[i]->setValue(number(prices[i]));
    Edit14->setValue(number("costprice"));
    Edit15->setValue(number("weight"));
    Edit7->setText(text("barcode"));
    const QList<QLineEdit *> texts = {Edit16, Edit17, Edit18, Edit19, Edit20, Edit21};
    const QList<CurrencyEdit *> numbers = {F_Edit1, F_Edit2, F_Edit3, F_Edit4, F_Edit5, F_Edit6};
    // Columns are counted from 1 and the lists from 0, so i = 0 reads suserdef1 into Edit16 and
    // fuserdef1 into F_Edit1. The temporary byte array lives until the call has returned, so the
    // pointer passed stays valid.
    for (int i = 0; i < 6; ++i) {
        texts[i]->setText(text(QStringLiteral("suserdef%1").arg(i + 1).toLatin1().constData()));
        numbers[i]->setValue(number(QStringLiteral("fuserdef%1").arg(i + 1).toLatin1().constData()));
    }
    Memo1->setPlainText(text("remark"));
    // Any number other than zero ticks the box.
    CheckBox1->setChecked(number("useflag") != 0.0);
    LB_UpdateLog->setText(text("updateop") + QStringLiteral("最后更新于") + text("updatetime"));
    LB_UpdateLog->show();
}

// Puts all fields back to the state of a new product. It serves an opening to add as well as the
// blank product after a save. The price rows are not touched here; they are read separately.
void TFrm_AA_GoodsEdit1::ShowNewRecord()
{
    Edit1->setText(InitialName);
    // The name given by the opener is used once, so a second new product starts with an empty
    // name.
    InitialName.clear();
    for (QLineEdit *e :
         {Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit16, Edit17, Edit18, Edit19, Edit20, Edit21})
        e->clear();
    for (PopupEdit *b : m_dictionaryBoxes) {
        b->setText(QString());
        b->setTag(0);
    }
    for (CurrencyEdit *e : {Edit10, Edit8, Edit9, Edit11, Edit12, Edit13, Edit14, Edit15, F_Edit1, F_Edit2,
                            F_Edit3, F_Edit4, F_Edit5, F_Edit6})
        e->setValue(0.0);
    Memo1->clear();
    CheckBox1->setChecked(false);
    // The opener's default category stays set and is used again for every further new product.
    Box_Goodstype->setTag(DefaultGroupID);
    Box_Goodstype->setText(DefaultGroupName);
    LB_UpdateLog->hide();
}

// Fills the price table for one product, ordered by customer number; id 42 asks for goodsid=42. It
// is called from work steps and leaves the grid alone, so each caller has to put beginUpdate and
// endUpdate around it.
void TFrm_AA_GoodsEdit1::ReadGoodsPrices(qint64 id)
{
    SrvGetPackData(FDM_Detail1, NHP_Detail1, 0, QStringLiteral("v_aa_goodsprice a"), QStringLiteral("*"),
                   QStringLiteral("by_companyno asc"), 1, QStringLiteral("goodsid=") + QString::number(id));
    // The grid and the customer picker edit these rows, so their fields must be writable after the
    // read.
    SetFieldsReadOnly(FDM_Detail1, false);
}

void TFrm_AA_GoodsEdit1::LoadGoodsPrices(qint64 id)
{
    // The first step shows the indicator and holds the grid still, the second reads, and the third
    // undoes the first. Holding the grid matters because the read replaces the very table it
    // displays. The id is captured by value, so a later change of RecordID does not affect this
    // read.
    RunWorker(this, {[this] {
                         ShowActivity(AID_Price, true);
                         cxGrid2->beginUpdate();
                     },
                     [this, id] { ReadGoodsPrices(id); },
                     [this] {
                         cxGrid2->endUpdate();
                         ShowActivity(AID_Price, false);
                     },
                     {}});
}

// --- Input aids ------------------------------------------------------------------------------

void TFrm_AA_GoodsEdit1::DictionaryInitPopup(PopupEdit *box)
{
    // The position of the box selects its dictionary; a box that is not in the list gives -1 and
    // is ignored.
    const int i = int(m_dictionaryBoxes.indexOf(box));
    if (i < 0)
        return;
    const GoodsEditDictionary &d = kGoodsEditDictionaries[i];
    // The shared panel gets the table and key of this dictionary, and the box it is to work for.
    SetupOneQuery(Frm_AA_OneQuery1, 0, nullptr, nullptr, nullptr, QString(), PL_OneQuery, box,
                  QLatin1String(d.table), QLatin1String(d.key), QStringLiteral("*"), QLatin1String(d.key),
                  QString());
}

void TFrm_AA_GoodsEdit1::CustomerInitPopup()
{
    // Unlike the dictionary picker this one gets the price table and the grid, since the customer
    // belongs to a price row and not to a box. ValidateGoods later checks the rows for their
    // companyid.
    SetupTwoQuery(Frm_AA_TwoQuery1, 1, &FDM_Detail1, cxGrid2, cxGrid2, QStringLiteral("by_companyname"),
                  PL_TwoQuery, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, QStringLiteral("aa_company"), QStringLiteral("companyid"),
                  QStringLiteral("companyid,tablecode,name,linkman,phone,adr,disc,useprice"),
                  QStringLiteral("companyid"), QString());
}

void TFrm_AA_GoodsEdit1::SpeedButton1Click()
{
    // Text still open in a cell belongs to the old row, so it is written back before a new one is
    // appended.
    cxGrid2->postEditor();
    if (!FDM_Detail1.isActive())
        return; // a failed price read takes no rows
    // A record still being edited or inserted is posted first, so that the append starts from a
    // settled table.
    if (FDM_Detail1.state() == MemTable::EditState::Edit ||
        FDM_Detail1.state() == MemTable::EditState::Insert)
        FDM_Detail1.post();
    FDM_Detail1.append();
    // The row starts with price 0 and is posted at once, still without a customer. If it is left
    // that way, the check in ValidateGoods is there to find it.
    FDM_Detail1.setFieldValue(QStringLiteral("price"), 0.0);
    FDM_Detail1.post();
    cxGrid2->refresh();
    if (cxGrid2->gridColumnCount() == 0)
        return;
    cxGrid2->setFocus();
    // The model counts rows from 0, so with three records the new one is row 2. Its first cell,
    // the customer, is opened for typing right away.
    const QModelIndex first = cxGrid2->model()->index(FDM_Detail1.rowCount() - 1, 0);
    cxGrid2->setCurrentIndex(first);
    cxGrid2->edit(first);
}

void TFrm_AA_GoodsEdit1::SpeedButton3Click()
{
    if (!FDM_Detail1.isActive() || FDM_Detail1.isEmpty())
        return;
    // The question comes before any change, so a refusal leaves an open cell editor as it is.
    if (!MessageSink::instance().question(QStringLiteral("是否确定删除数据？"), this))
        return;
    // The editor is closed before the row goes, so it cannot write its text into another row
    // afterwards.
    cxGrid2->postEditor();
    // The grid counts rows from 0 and the table counts records from 1, so grid row 2 is record 3.
    // With no current grid row the table keeps its own position.
    const int row = cxGrid2->currentTableRow();
    if (row >= 0)
        FDM_Detail1.setRecNo(row + 1);
    // This changes the local table only; the server hears of it when SaveGoods packs the price
    // rows.
    FDM_Detail1.deleteRow();
    cxGrid2->refresh();
}

void TFrm_AA_GoodsEdit1::enterLeaving(QWidget *field)
{
    // Edit4 ends the title row and the chain goes on to Edit5 on the first tab. If the price tab
    // is in front, that field could not take the focus without this switch.
    if (field == Edit4)
        PageControl1->setCurrentWidget(TabSheet1);
}

// --- Save ------------------------------------------------------------------------------------

QList<RecordField> TFrm_AA_GoodsEdit1::CollectFields() const
{
    using F = RecordField;
    // Gathers the product as the controls show it, for insert and update alike. The customer
    // prices are not part of it; SaveGoods packs them from their table.
    QList<F> f = {F::makeText(QStringLiteral("name"), Edit1->text()),
                  F::makeText(QStringLiteral("namecode"), Edit2->text()),
                  F::makeText(QStringLiteral("tablecode"), Edit3->text()),
                  F::makeText(QStringLiteral("goodsmodal"), Edit4->text()),
                  F::makeText(QStringLiteral("providerno"), Edit5->text()),
                  F::makeCategory(QStringLiteral("goodstypeid"), Box_Goodstype->tag())};
    // Uses the same index pairing as ShowGoodsRecord, so what was read from a column is written
    // back to it.
    for (int i = 0; i < m_dictionaryBoxes.size(); ++i)
        f.append(F::makeText(QLatin1String(kGoodsEditDictionaries[i].column), m_dictionaryBoxes[i]->text()));
    f.append(F::makeText(QStringLiteral("pdays"), Edit6->text()));
    const char *prices[] = {"price", "price2", "price3", "price4", "price5", "price6"};
    for (int i = 0; i < 6; ++i)
        f.append(F::makeNumber(QLatin1String(prices[i]), m_priceEdits[i]->value()));
    f.append(F::makeNumber(QStringLiteral("costprice"), Edit14->value()));
    f.append(F::makeNumber(QStringLiteral("weight"), Edit15->value()));
    f.append(F::makeText(QStringLiteral("barcode"), Edit7->text()));
    const QList<QLineEdit *> texts = {Edit16, Edit17, Edit18, Edit19, Edit20, Edit21};
    for (int i = 0; i < 6; ++i)
        f.append(F::makeText(QStringLiteral("suserdef%1").arg(i + 1), texts[i]->text()));
    const QList<CurrencyEdit *> numbers = {F_Edit1, F_Edit2, F_Edit3, F_Edit4, F_Edit5, F_Edit6};
    for (int i = 0; i < 6; ++i)
        f.append(F::makeNumber(QStringLiteral("fuserdef%1").arg(i + 1), numbers[i]->value()));
    f.append(F::makeText(QStringLiteral("remark"), Memo1->toPlainText()));
    f.append(F::makeFlag(QStringLiteral("useflag"), CheckBox1->isChecked()));
    return f;
}

// Unless the account settings allow negative amounts, a negative value among the six prices and
// the weight is set to 0 in the control itself: -3.5 becomes 0 on the screen too. The cost price
// and the six parameters stay as typed.
void TFrm_AA_GoodsEdit1::ClampNonNegative()
{
    if (accountSettings().amtminus)
        return;
    for (CurrencyEdit *e : {Edit10, Edit8, Edit9, Edit11, Edit12, Edit13, Edit15})
        if (e->value() < 0)
            e->setValue(0.0);
}

void TFrm_AA_GoodsEdit1::ValidateGoods()
{
    if (!saveMayStart())
        return;
    // A price cell being edited is posted.
    cxGrid2->postEditor();
    // Closing the editor can leave the record in edit state; posting it lets the check below and
    // the packing see the value last typed.
    if (FDM_Detail1.state() == MemTable::EditState::Edit ||
        FDM_Detail1.state() == MemTable::EditState::Insert)
        FDM_Detail1.post();
    if (!NameAndCodeGiven(Edit1, LabelName, Edit3, LabelCode, SaveMode))
        return;
    // This has to come before SaveGoodsWorker, which reads the controls, or the corrected numbers
    // would not be sent.
    ClampNonNegative();
    // An empty text means that no price row lacks its companyid. Otherwise the message is shown,
    // the price tab comes to the front and nothing is sent.
    const QString emptyRow =
        CheckEmptyDetailRows(QStringLiteral("客户价格"), FDM_Detail1, QStringLiteral("companyid"));
    if (!emptyRow.isEmpty()) {
        ShowInfo(emptyRow);
        PageControl1->setCurrentWidget(TabSheet2);
        return;
    }
    SaveGoodsWorker();
}

void TFrm_AA_GoodsEdit1::SaveGoodsWorker()
{
    // Mode and fields are copied before the work begins, so the request does not depend on
    // controls that may change while it runs.
    const int saveMode = SaveMode;
    const QList<RecordField> fields = CollectFields();
    runRecordSave(
        [this, fields, saveMode] {
            // Any text is a failure and ends the step here, with the price rows and the opener's
            // grid left as they are.
            const QString result = SaveGoods(fields, saveMode);
            if (!result.isEmpty())
                return result;
            // Widgets may be touched only through Synchronize from this step. The row is handed to
            // the opener before RecordID is set back, while the form still stands for the saved
            // product.
            Synchronize([this] { CopySavedRowToHost(); });
            if (saveMode == 0) {
                // After a save in mode 0 the price table is read again for id 0, so that the
                // prices of the product just saved do not stay for the next one. The grid is held
                // during that read, as in LoadGoodsPrices.
                RecordID = 0;
                Synchronize([this] { cxGrid2->beginUpdate(); });
                ReadGoodsPrices(0);
                Synchronize([this] { cxGrid2->endUpdate(); });
            }
            return result;
        },
        [this, saveMode](const QString &result) { SaveFinished(result, saveMode); });
}

QString TFrm_AA_GoodsEdit1::SaveGoods(const QList<RecordField> &fields, int saveMode)
{
    // The failure text is set first, and only a reply with a readable msg replaces it. An update
    // that cannot be built, a failed packing or an exception before the reply is read therefore
    // all end as a failed save.
    QString result = saveFailedText();
    // Declared outside the try block so that it can be reset after it, whichever way the block
    // ends.
    DeltaPack pack;
    try {
        const QDateTime now = Clock::now();
        const QString code = RecordSaveLists::Code(fields);
        RecordSaveLists::Insert insert;
        QString set;
        bool ready = true;
        if (saveMode == 2) {
            // No value means that there was no row to compare with; ready then turns false and
            // nothing is sent.
            const std::optional<QString> built =
                RecordSaveLists::UpdateSet(fields, FDM_Edit1, now, session().OpName);
            ready = built.has_value();
            set = built.value_or(QString());
        } else {
            insert = RecordSaveLists::InsertLists(fields, now, session().OpName);
        }
        if (ready) {
            ServerRequest request(Endpoint::AA_EditMulit);
            // The request takes the keys and lists for both modes; the list that does not apply is
            // left empty.
            GoodsSaveRequest::AddRecordKeys(request, saveMode, RecordID, insert, set,
                                            RecordSaveLists::CodeChanged(fields, FDM_Edit1), code);
            // The price rows travel in the same request as the product, and if they cannot be
            // packed, the product is not sent either.
            if (pack.PackDeltaJson(FDM_Detail1, request, 0, QStringLiteral("aa_goodsprice"),
                                   QStringLiteral("goodspriceid"))) {
                ServerReply reply = request.post(NHP_Edit1);
                // An empty msg is the sign of success. Except in mode 2 the reply can also carry
                // the new id in tbid; if that is not a whole number, RecordID stays as it was.
                if (reply.readText(QStringLiteral("msg"), result) && saveMode != 2) {
                    qint64 id = 0;
                    if (reply.readWhole(QStringLiteral("tbid"), id))
                        RecordID = id;
                }
            }
        }
    } catch (...) {
    }
    pack.ResetDeltaPack();
    // Reads the product again, also after a refused save, as long as an id is known. The new row
    // is what the opener's grid gets, and later updates are compared with it. Without an id there
    // is nothing to ask for.
    if (RecordID > 0)
        SrvGetPackData(FDM_Edit1, NHP_Edit1, 0, QStringLiteral("v_aa_goodslist a"), QStringLiteral("*"),
                       QStringLiteral("goodsid asc"), 1,
                       QStringLiteral("goodsid=") + QString::number(RecordID));
    return result;
}

void TFrm_AA_GoodsEdit1::CopySavedRowToHost()
{
    // The host keeps its picture; a row that could not be read back puts nothing empty in.
    putSavedRowInHost(SaveMode, QStringLiteral("goodsid"),
                      {QStringLiteral("picfile"), QStringLiteral("by_filename")});
}

void TFrm_AA_GoodsEdit1::SaveFinished(const QString &result, int saveMode)
{
    // Only an empty text counts as saved here. The mark is set before endSave takes over with the
    // closing steps.
    if (result.isEmpty())
        RecordSaved = 1;
    endSave(result.isEmpty(), result, saveMode, [this] { ShowNewRecord(); });
}
