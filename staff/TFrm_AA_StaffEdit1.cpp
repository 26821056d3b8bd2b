/*
 * Runs the staff editor: lays out the boxes and the rights page, loads the record, its rights rows
 * and the label captions in three workers, and saves through StaffSaveRequest. The first show
 * starts the loads, so EditFlag, HostView and the defaults must be set before it. Workers read
 * into MemTables and reach the widgets through Synchronize. A save validates the boxes, waits for
 * rights rows still arriving, turns the changed marks into pending rows of FDM_Right, posts, reads
 * the record back into FDM_Edit1 and copies it to the host grid.
 */
#include "staff/TFrm_AA_StaffEdit1.h"

#include "core/runtime/BusyWorker.h"
#include "core/runtime/Clock.h"
#include "core/grid/ColumnSettings.h"
#include "core/protocol/DeltaPack.h"
#include "core/frames/HostViewCopy.h"
#include "core/numbers/PinyinInitials.h"
#include "core/protocol/RecordRequests.h"
#include "core/session/Rights.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "core/runtime/SharedWaitWindow.h"
#include "core/runtime/SyncProcedure.h"
#include "core/lookup/TFrm_AA_OneQuery.h"
#include "core/session/TextHelpers.h"
#include "core/session/WindowUtils.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"
#include "platform/widgets/ActivityIndicator.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/PopupEdit.h"
#include "staff/RecordFieldText.h"
#include "staff/RightsGridView.h"
#include "staff/RightsMatrix.h"
#include "staff/StaffSaveRequest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {
const QString kStaffView = QStringLiteral("v_aa_stafflist a");
const QString kStaffLabels = QStringLiteral("员工目录主项");
const QString kStaffEditSaveFailed = QStringLiteral("保存失败！");
constexpr int kRemarkLimit = 500;

// The server's msg is empty or "no" when the save went through; any other text is the reason and
// is shown to the operator as it stands.
bool staffEditSuccess(const QString &msg)
{
    return msg.isEmpty() || msg == u"no";
}

QLineEdit *staffEditLine(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    return e;
}

QLabel *staffEditLabel(QWidget *parent, const char *name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QCheckBox *staffEditCheck(QWidget *parent, const char *name, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// autoDefault is off because QDialog would otherwise let Enter press a button, while here Enter
// moves on to the next field.
QPushButton *staffEditButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setMinimumHeight(32);
    return b;
}

QString staffEditText(const MemTable &record, const char *column)
{
    return RecordFieldText(record, QLatin1String(column));
}

bool staffEditFlag(const MemTable &record, const char *column)
{
    return RecordFieldFlag(record, QLatin1String(column));
}

// An empty column gives an invalid QDate, the same value StaffRecordValues uses for an empty box.
QDate staffEditDate(const MemTable &record, const char *column)
{
    const QString text = staffEditText(record, column);
    return text.isEmpty() ? QDate() : DateBox::parse(text).date();
}
} // namespace

// Only builds the window. Reading waits for showEvent, as the owner sets EditFlag, HostView and
// the defaults after construction. Each load has an HttpClient of its own, so the three need not
// share one; NHP_Edit1 also carries the save.
TFrm_AA_StaffEdit1::TFrm_AA_StaffEdit1(QWidget *owner) : WorkerDialog(owner)
{
    setObjectName(QStringLiteral("Frm_AA_StaffEdit1"));
    setWindowTitle(QStringLiteral("员工资料"));
    for (HttpClient *c : {&NHP_Edit1, &NHP_Right, &NHP_Label})
        c->setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);
    buildUi();
    setFixedSize(844, 521);
}

TFrm_AA_StaffEdit1::~TFrm_AA_StaffEdit1() = default;

// Makes the widgets without any record data in them. The field order and the event filters come
// near the end because they take the pointers of boxes made before them.
void TFrm_AA_StaffEdit1::buildUi()
{
    // Header strip
    GridPanel1 = new QWidget(this);
    GridPanel1->setObjectName(QStringLiteral("GridPanel1"));
    auto *head = new QGridLayout(GridPanel1);
    head->setContentsMargins(4, 4, 4, 4);
    Label1 = staffEditLabel(GridPanel1, "Label1", QStringLiteral("员工姓名："));
    Edit1 = staffEditLine(GridPanel1, "Edit1", 200);
    auto *label2 = staffEditLabel(GridPanel1, "Label2", QStringLiteral("助记码："));
    Edit2 = staffEditLine(GridPanel1, "Edit2", 200);
    Label3 = staffEditLabel(GridPanel1, "Label3", QStringLiteral("员工编号："));
    Edit3 = staffEditLine(GridPanel1, "Edit3", 50);
    Edit3->setPlaceholderText(QStringLiteral("员工编号为空，保存新增时系统自动编号"));
    auto *label4 = staffEditLabel(GridPanel1, "Label4", QStringLiteral("联系电话："));
    Edit4 = staffEditLine(GridPanel1, "Edit4", 100);
    head->addWidget(Label1, 0, 0);
    head->addWidget(Edit1, 0, 1);
    head->addWidget(label2, 0, 2);
    head->addWidget(Edit2, 0, 3);
    head->addWidget(Label3, 1, 0);
    head->addWidget(Edit3, 1, 1);
    head->addWidget(label4, 1, 2);
    head->addWidget(Edit4, 1, 3);

    // 基本信息
    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxTabSheet1 = new QWidget(cxPageControl1);
    cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));
    GridPanel2 = new QWidget(cxTabSheet1);
    GridPanel2->setObjectName(QStringLiteral("GridPanel2"));
    auto *grid = new QGridLayout(GridPanel2);
    grid->setContentsMargins(4, 4, 4, 4);
    Edit_D1 = new DateBox(DateBox::Kind::Date, GridPanel2);
    Edit_D1->setObjectName(QStringLiteral("Edit_D1"));
    Box_Sex = new QComboBox(GridPanel2);
    Box_Sex->setObjectName(QStringLiteral("Box_Sex"));
    Box_Sex->setEditable(true);
    Box_Sex->addItems({QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("未知")});
    Edit5 = staffEditLine(GridPanel2, "Edit5", 50);
    Box_EDU = new QComboBox(GridPanel2);
    Box_EDU->setObjectName(QStringLiteral("Box_EDU"));
    Box_EDU->setEditable(true);
    Edit6 = staffEditLine(GridPanel2, "Edit6", 50);
    Edit7 = staffEditLine(GridPanel2, "Edit7", 50);
    Edit8 = staffEditLine(GridPanel2, "Edit8", 50);
    Box_Department = new PopupEdit(GridPanel2);
    Box_Department->setObjectName(QStringLiteral("Box_Department"));
    Box_Department->setTextReadOnly(true); // picked only
    Box_Department->setPlaceholderText(QStringLiteral("下拉选择"));
    Edit_D2 = new DateBox(DateBox::Kind::Date, GridPanel2);
    Edit_D2->setObjectName(QStringLiteral("Edit_D2"));
    Edit_D3 = new DateBox(DateBox::Kind::Date, GridPanel2);
    Edit_D3->setObjectName(QStringLiteral("Edit_D3"));
    // The boxes take the present day from Clock, the same source that stamps the save.
    for (DateBox *d : {Edit_D1, Edit_D2, Edit_D3})
        d->setNowSource([] { return Clock::now(); });
    Edit9 = staffEditLine(GridPanel2, "Edit9", 50);
    Edit10 = staffEditLine(GridPanel2, "Edit10", 50);
    Edit11 = staffEditLine(GridPanel2, "Edit11", 50);
    Edit12 = staffEditLine(GridPanel2, "Edit12", 50);
    Edit13 = staffEditLine(GridPanel2, "Edit13", 50);
    Edit14 = staffEditLine(GridPanel2, "Edit14", 50);
    Memo1 = new QPlainTextEdit(GridPanel2);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setTabChangesFocus(true);
    // Cuts the remark to its first 500 characters, pasted text included, as QPlainTextEdit has no
    // length limit of its own. The blocker keeps setPlainText from calling this handler again, and
    // the cursor is moved because setPlainText puts it back at the start.
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = Memo1->toPlainText();
        if (text.size() > kRemarkLimit) {
            QSignalBlocker block(Memo1);
            Memo1->setPlainText(text.left(kRemarkLimit));
            Memo1->moveCursor(QTextCursor::End);
        }
    });

    struct Field
    {
        const char *label;
        const char16_t *caption;
        QWidget *box;
    };
    // The order here decides the place in the grid, filled from left to right with three fields to
    // a row.
    const Field fields[] = {
        {"Label5", u"出生日期：", Edit_D1},  {"Label6", u"性别：", Box_Sex},
        {"Label7", u"籍贯：", Edit5},        {"Label8", u"学历：", Box_EDU},
        {"Label9", u"专业：", Edit6},        {"Label10", u"毕业院校：", Edit7},
        {"Label11", u"职务：", Edit8},       {"Label12", u"部门：", Box_Department},
        {"Label13", u"入职日期：", Edit_D2}, {"Label14", u"离职日期：", Edit_D3},
        {"Label15", u"身份证号：", Edit9},   {"Label16", u"邮编：", Edit10},
        {"Label17", u"地址：", Edit11},      {"Label18", u"微信：", Edit12},
        {"Label19", u"邮箱：", Edit13},      {"Label20", u"QQ：", Edit14},
    };
    int i = 0;
    for (const Field &f : fields) {
        // A field takes two grid columns, label then box. The department is the eighth, i = 7: row
        // 7 / 3 = 2, label in column (7 % 3) * 2 = 2, box in column 3.
        const int row = i / 3;
        const int column = (i % 3) * 2;
        grid->addWidget(staffEditLabel(GridPanel2, f.label, QString::fromUtf16(f.caption)), row, column);
        grid->addWidget(f.box, row, column + 1);
        ++i;
    }
    // Rounds up to the first free row: 16 fields fill rows 0 to 5, and (16 + 2) / 3 = 6.
    const int memoRow = (i + 2) / 3;
    grid->addWidget(staffEditLabel(GridPanel2, "Label21", QStringLiteral("备注：")), memoRow, 0,
                    Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(Memo1, memoRow, 1, 1, 5);
    // Columns 1, 3 and 5 hold the boxes, so they take the spare width and the labels keep theirs.
    for (int c = 1; c < 6; c += 2)
        grid->setColumnStretch(c, 1);

    auto *flags = new QHBoxLayout;
    CB_GLY = staffEditCheck(cxTabSheet1, "CB_GLY", QStringLiteral("管理员标志"));
    CB_ZG = staffEditCheck(cxTabSheet1, "CB_ZG", QStringLiteral("主管标志"));
    CB_KJ = staffEditCheck(cxTabSheet1, "CB_KJ", QStringLiteral("会计标志"));
    CB_SKR = staffEditCheck(cxTabSheet1, "CB_SKR", QStringLiteral("收款人标志"));
    CB_YWY = staffEditCheck(cxTabSheet1, "CB_YWY", QStringLiteral("业务员标志"));
    CB_LZ = staffEditCheck(cxTabSheet1, "CB_LZ", QStringLiteral("离职标志"));
    for (QCheckBox *c : {CB_GLY, CB_ZG, CB_KJ, CB_SKR, CB_YWY, CB_LZ})
        flags->addWidget(c);
    flags->addStretch(1);
    LB_UpdateLog = new QLabel(cxTabSheet1);
    LB_UpdateLog->setObjectName(QStringLiteral("LB_UpdateLog"));
    LB_UpdateLog->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LB_UpdateLog->setStyleSheet(QStringLiteral("color: gray;"));
    auto *basic = new QVBoxLayout(cxTabSheet1);
    basic->setContentsMargins(4, 4, 4, 4);
    basic->addWidget(GridPanel2, 1);
    basic->addLayout(flags);
    basic->addWidget(LB_UpdateLog);
    cxPageControl1->addTab(cxTabSheet1, QStringLiteral("基本信息"));
    buildRightsPage();

    // Right panel
    auto *side = new QWidget(this);
    side->setObjectName(QStringLiteral("Panel2"));
    side->setFixedWidth(130);
    AID_Label = new ActivityIndicator(side);
    AID_Label->setObjectName(QStringLiteral("AID_Label"));
    AID_Right = new ActivityIndicator(side);
    AID_Right->setObjectName(QStringLiteral("AID_Right"));
    for (ActivityIndicator *a : {AID_Label, AID_Right}) {
        a->setFixedSize(32, 32);
        a->hide();
    }
    CB_PDL = staffEditCheck(side, "CB_PDL", QStringLiteral("电脑登陆标志"));
    CB_MDL = staffEditCheck(side, "CB_MDL", QStringLiteral("手机登陆标志"));
    for (QCheckBox *c : {CB_PDL, CB_MDL})
        c->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    BitBtn1 = staffEditButton(side, "BitBtn1", QStringLiteral("保存新增(&S)"));
    BitBtn2 = staffEditButton(side, "BitBtn2", QStringLiteral("保存退出(&A)"));
    BitBtn3 = staffEditButton(side, "BitBtn3", QStringLiteral("取消退出(&C)"));
    auto *indicators = new QHBoxLayout;
    indicators->addWidget(AID_Label);
    indicators->addWidget(AID_Right);
    indicators->addStretch(1);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->addLayout(indicators);
    sideLayout->addWidget(CB_PDL);
    sideLayout->addWidget(CB_MDL);
    sideLayout->addStretch(1);
    sideLayout->addWidget(BitBtn1);
    sideLayout->addWidget(BitBtn2);
    sideLayout->addWidget(BitBtn3);

    auto *left = new QVBoxLayout;
    left->addWidget(GridPanel1);
    left->addWidget(cxPageControl1, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(side);

    // The department's drop-down: the one-level lookup panel on a hidden panel.
    PL_OneQuery = new QWidget(this);
    PL_OneQuery->setObjectName(QStringLiteral("PL_OneQuery"));
    PL_OneQuery->resize(320, 280);
    auto *panelLayout = new QVBoxLayout(PL_OneQuery);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    Frm_AA_OneQuery1 = new TFrm_AA_OneQuery(PL_OneQuery);
    Frm_AA_OneQuery1->setObjectName(QStringLiteral("Frm_AA_OneQuery1"));
    panelLayout->addWidget(Frm_AA_OneQuery1);
    PL_OneQuery->hide();
    Box_Department->setPopupControl(PL_OneQuery);
    // Set up at each initPopup signal rather than once here, so the lookup starts from the same
    // settings whenever the list opens.
    connect(Box_Department, &PopupEdit::initPopup, this, [this] {
        SetupOneQuery(Frm_AA_OneQuery1, 0, nullptr, nullptr, nullptr, QString(), PL_OneQuery, Box_Department,
                      QStringLiteral("aa_department"), QStringLiteral("departmentid"), QStringLiteral("*"),
                      QStringLiteral("departmentid"), QString());
    });

    // The path Enter takes through the boxes. It crosses from the header to the first tab between
    // Edit4 and Edit_D1, which eventFilter has to allow for, and ends at the remark.
    m_order = {Edit1,   Edit2,  Edit3,  Edit4,  Edit_D1,        Box_Sex, Edit5,
               Box_EDU, Edit6,  Edit7,  Edit8,  Box_Department, Edit_D2, Edit_D3,
               Edit9,   Edit10, Edit11, Edit12, Edit13,         Edit14,  Memo1};
    for (QWidget *w : std::as_const(m_order)) {
        // In a DateBox or a PopupEdit the keys go to the inner line edit, so the filter is set
        // there. The property staffEditField leads eventFilter back from that editor to the box
        // listed in m_order; without it nextInOrder would not find the place.
        QList<QWidget *> keys{w};
        if (auto *d = qobject_cast<DateBox *>(w))
            keys = {d->lineEdit()};
        else if (auto *p = qobject_cast<PopupEdit *>(w))
            keys = {p->lineEdit()};
        else if (auto *c = qobject_cast<QComboBox *>(w); c && c->lineEdit())
            keys.append(c->lineEdit()); // the box hands its keys to its text
        for (QWidget *k : keys) {
            k->installEventFilter(this);
            k->setProperty("staffEditField", QVariant::fromValue(static_cast<QObject *>(w)));
        }
    }
    // These three have work to do on losing focus. Qt keeps a filter object once per watched
    // object, so installing it again does not run the exits twice.
    for (QLineEdit *e : {Edit1, Edit2, Edit9})
        e->installEventFilter(this);

    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_AA_StaffEdit1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrm_AA_StaffEdit1::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrm_AA_StaffEdit1::BitBtn3Click);
}

// The view reports clicks, this window passes them to the matrix, and the matrix holds the marks.
// Nothing reaches the rights table until startSave applies the differences.
void TFrm_AA_StaffEdit1::buildRightsPage()
{
    cxTabSheet2 = new QWidget(cxPageControl1);
    cxTabSheet2->setObjectName(QStringLiteral("cxTabSheet2"));
    Rights = new RightsMatrix(this);
    StringGrid1 = new RightsGridView(cxTabSheet2);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setModel(Rights);
    auto *layout = new QVBoxLayout(cxTabSheet2);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(StringGrid1);
    cxPageControl1->addTab(cxTabSheet2, QStringLiteral("权限设置"));

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    struct Item
    {
        const char *name;
        const char16_t *caption;
        void (RightsMatrix::*setter)(const QString &);
        bool grant;
    };
    // The six items share three setters; the mark passed tells them apart, Granted to add and an
    // empty text to clear.
    const Item items[] = {
        {"N_AddAll", u"添加所有权限", &RightsMatrix::SetAllRights, true},
        {"N_ClearAll", u"清除所有权限", &RightsMatrix::SetAllRights, false},
        {"N_AddRow", u"添加本行所有权限", &RightsMatrix::SetRowRights, true},
        {"N_ClearRow", u"清除本行所有权限", &RightsMatrix::SetRowRights, false},
        {"N_AddColumn", u"添加本列所有权限", &RightsMatrix::SetColumnRights, true},
        {"N_ClearColumn", u"清除本列所有权限", &RightsMatrix::SetColumnRights, false},
    };
    int n = 0;
    for (const Item &item : items) {
        QAction *action = PopupMenu2->addAction(QString::fromUtf16(item.caption));
        action->setObjectName(QLatin1String(item.name));
        const auto setter = item.setter;
        const QString mark = item.grant ? RightsMatrix::Granted : QString();
        // Through std::invoke: GCC's vptr check of a ->* call inside the lambda tests a
        // temporary of its own it never set, and reports the object wrongly.
        connect(action, &QAction::triggered, this,
                [this, setter, mark] { std::invoke(setter, *Rights, mark); });
        // The increment sits in the first test, which runs for every item, so n == 4 sees the new
        // count: separators follow the second and the fourth item.
        if (++n == 2 || n == 4)
            PopupMenu2->addSeparator();
    }
    // The toggle and the row and column setters work on the matrix's selected cell, so the
    // selection has to be reported before the press or the menu choice that relies on it.
    connect(StringGrid1, &RightsGridView::cellSelected, this,
            [this](int column, int row) { Rights->selectCell(column, row); });
    connect(StringGrid1, &RightsGridView::cellPressed, this, [this](Qt::MouseButton) { ToggleRightCell(); });
    connect(StringGrid1, &RightsGridView::batchMenuRequested, this,
            [this](const QPoint &at) { PopupMenu2->popup(at); });
}

// A window can be shown more than once, for instance after being hidden. m_shown keeps the later
// shows from moving it and from loading over what has been typed.
void TFrm_AA_StaffEdit1::showEvent(QShowEvent *event)
{
    WorkerDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // Centres the window on the free part of its screen. With 1920 x 1040 free from 0,0 the centre
    // is 959,519; less the window's own centre 421,260 that puts the corner at 538,259.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

// Settles the buttons, the record id and the starting state of the boxes, then starts the three
// loads. It expects the members set by the owner to be in place.
void TFrm_AA_StaffEdit1::FormShow()
{
    // The codes follow the rights matrix: 01, then module 003, then operation 03 for saving and
    // adding on, and 04 for saving and closing.
    BitBtn1->setEnabled(HasRight(QStringLiteral("0100303")));
    BitBtn2->setEnabled(HasRight(QStringLiteral("0100304")));
    Box_EDU->clear();
    Box_EDU->addItems({QStringLiteral("小学"), QStringLiteral("中学"), QStringLiteral("高中"),
                       QStringLiteral("技校"), QStringLiteral("中专"), QStringLiteral("大专"),
                       QStringLiteral("本科"), QStringLiteral("硕士"), QStringLiteral("博士"),
                       QStringLiteral("其它")});
    // Adding items to an empty combo box selects the first one, so the choice is taken back;
    // otherwise 小学 would stand there unasked.
    Box_EDU->setCurrentIndex(-1);
    Box_EDU->setEditText(QString());
    RecordID = 0;
    // The id comes from the host grid's current row, or from its table's current row when the grid
    // gives none. Without a host, a row or a staffid column it stays 0, and the load then asks for
    // staffid=0.
    if (EditFlag == 1 && HostView && HostView->table()) {
        const MemTable *host = HostView->table();
        const int row = HostView->currentTableRow() >= 0 ? HostView->currentTableRow() : host->currentRow();
        const int column = host->fieldIndex(QStringLiteral("staffid"));
        if (row >= 0 && column >= 0)
            RecordID = host->value(row, column).toLongLong();
    }
    startRecordLoad();
    startRightsLoad();
    startLabelLoad();
    // Without right 03 on module 028 the rights page is hidden and the administrator box locked.
    // The box still shows the record's flag and currentValues still reads it, so a save keeps it.
    // The rights rows load all the same, as a save waits for that load.
    if (!HasRight(QStringLiteral("0102803"))) {
        CB_GLY->setEnabled(false);
        cxPageControl1->setTabVisible(cxPageControl1->indexOf(cxTabSheet2), false);
    }
}

void TFrm_AA_StaffEdit1::focusName()
{
    Edit1->setFocus();
    Edit1->setCursorPosition(int(Edit1->text().size()));
}

// --- Loading -------------------------------------------------------------------------------

void TFrm_AA_StaffEdit1::startRecordLoad()
{
    // Copied for the worker, so that it does not read members the window may change meanwhile.
    const qint64 id = RecordID;
    const bool edit = EditFlag == 1;
    WorkerPlan plan;
    plan.busyOn = [this] { ShowSharedWait(session().WaitTextLoad, this); };
    plan.work = [this, id, edit] {
        // The read runs for a new record too, with staffid=0; ShowRecord(false) then puts up the
        // defaults whatever came back.
        SrvGetPackData(FDM_Edit1, NHP_Edit1, 0, kStaffView, QStringLiteral("*"),
                       QStringLiteral("staffid asc"), 1, QStringLiteral("staffid=") + QString::number(id));
        Synchronize([this, edit] { ShowRecord(edit); });
    };
    // The window is enabled before focusName, because Qt gives no focus to a box in a disabled
    // window.
    plan.busyOff = [this] {
        HideSharedWait(this);
        setEnabled(true);
        focusName();
    };
    RunWorker(this, std::move(plan));
}

void TFrm_AA_StaffEdit1::startRightsLoad()
{
    const qint64 id = RecordID;
    // The worker reads into a table of its own, which is moved into FDM_Right within Synchronize,
    // so the window never works with half-read rows. The shared pointer keeps the table alive for
    // both steps.
    auto loaded = std::make_shared<MemTable>();
    // Raised before the worker starts, so a save clicked from now on finds it set and waits.
    m_rightsLoading = true;
    WorkerPlan plan;
    plan.busyOn = [this] {
        ShowActivity(AID_Right, true);
        // Clears the marks first; MarkLoadedRights then adds those of the rows read. The other way
        // round the loaded marks would be wiped.
        Rights->BuildRightsGrid();
        StringGrid1->setGridColumnWidth(0, 25);
        StringGrid1->setGridColumnWidth(1, 160);
    };
    plan.work = [this, id, loaded] {
        SrvGetPackData(*loaded, NHP_Right, 0, QStringLiteral("xt_authoritydetail"), QStringLiteral("*"),
                       QStringLiteral("tablecode asc"), 1, QStringLiteral("staffid=") + QString::number(id));
        Synchronize([this, loaded] {
            FDM_Right = std::move(*loaded);
            Rights->MarkLoadedRights(FDM_Right);
            Rights->FillRightsGrid();
            for (int c = RightsMatrix::kFirstOperationColumn; c <= RightsMatrix::kLastOperationColumn; ++c)
                StringGrid1->setGridColumnWidth(c, 65);
        });
    };
    // A save asked for during the load starts here, once the matrix and FDM_Right agree. Both
    // flags are lowered first, so the waiting save runs once and a later click goes straight to
    // startSave.
    plan.busyOff = [this] {
        ShowActivity(AID_Right, false);
        m_rightsLoading = false;
        if (m_saveWaiting) {
            m_saveWaiting = false;
            startSave();
        }
    };
    RunWorker(this, std::move(plan));
}

// Independent of the other two loads: if no captions come, the window works on with its built-in
// ones. Only the two panels that hold the labels are relabelled.
void TFrm_AA_StaffEdit1::startLabelLoad()
{
    WorkerPlan plan;
    plan.busyOn = [this] { ShowActivity(AID_Label, true); };
    plan.work = [this] {
        LoadLabelCaptions(FDM_LabelCfg, NHP_Label, kStaffLabels);
        Synchronize([this] {
            if (!FDM_LabelCfg.isActive() || FDM_LabelCfg.isEmpty())
                return; // the default captions stay
            ApplyLabelCaptions(FDM_LabelCfg, GridPanel1);
            ApplyLabelCaptions(FDM_LabelCfg, GridPanel2);
        });
    };
    plan.busyOff = [this] { ShowActivity(AID_Label, false); };
    RunWorker(this, std::move(plan));
}

// Fills every box from FDM_Edit1 for a change, or sets the defaults of a blank record. startSave
// also calls it with false to clear the window after each saved new record.
void TFrm_AA_StaffEdit1::ShowRecord(bool edit)
{
    // The order has to match the columns below one for one: texts[4] is Edit5 and takes "place". A
    // box added to one list needs its column at the same position in the other.
    const QList<QLineEdit *> texts = {Edit1, Edit2, Edit3,  Edit4,  Edit5,  Edit6,  Edit7,
                                      Edit8, Edit9, Edit10, Edit11, Edit12, Edit13, Edit14};
    if (edit) {
        const MemTable &r = FDM_Edit1;
        const char *columns[] = {"name", "namecode", "tablecode", "phone", "place",  "professional", "school",
                                 "job",  "idcard",   "zip",       "adr",   "wxcode", "e_mail",       "qq"};
        for (int i = 0; i < texts.size(); ++i)
            texts[i]->setText(staffEditText(r, columns[i]));
        Box_Sex->setEditText(staffEditText(r, "sex"));
        Box_EDU->setEditText(staffEditText(r, "education"));
        Memo1->setPlainText(staffEditText(r, "remark"));
        const QPair<DateBox *, const char *> dates[] = {
            {Edit_D1, "birthday"}, {Edit_D2, "entrydate"}, {Edit_D3, "leavedate"}};
        // An empty column leaves its box as it is.
        for (const auto &[box, column] : dates)
            if (!staffEditText(r, column).isEmpty())
                box->setDate(staffEditDate(r, column));
        // The tag holds the department's id and the text only its name. The save reads the tag, so
        // the two have to be set together.
        Box_Department->setTag(r.fieldValue(QStringLiteral("departmentid")).toLongLong());
        Box_Department->setText(staffEditText(r, "by_department"));
        const QPair<QCheckBox *, const char *> flags[] = {
            {CB_GLY, "gly_flag"}, {CB_ZG, "zg_flag"}, {CB_KJ, "kj_flag"},      {CB_SKR, "sk_flag"},
            {CB_YWY, "ywy_flag"}, {CB_LZ, "useflag"}, {CB_PDL, "loginflag_p"}, {CB_MDL, "loginflag_m"}};
        for (const auto &[box, column] : flags)
            box->setChecked(staffEditFlag(r, column));
        LB_UpdateLog->setText(staffEditText(r, "by_updateop") + QStringLiteral("最后更新于") +
                              staffEditText(r, "updatetime"));
        LB_UpdateLog->show();
        return;
    }
    // A blank record has no id until the server gives it one in the reply.
    RecordID = 0;
    for (QLineEdit *e : texts)
        e->clear();
    // The suggested name serves one record only: it is cleared once used, so the blank form after
    // a save starts without it.
    Edit1->setText(InitialName);
    InitialName.clear();
    Box_Sex->setCurrentIndex(-1);
    Box_Sex->setEditText(QString());
    Box_EDU->setCurrentIndex(-1);
    Box_EDU->setEditText(QString());
    Memo1->clear();
    for (QCheckBox *c : {CB_GLY, CB_ZG, CB_KJ, CB_YWY, CB_LZ, CB_PDL, CB_MDL})
        c->setChecked(false);
    // The one flag that starts set in a new record, which is why CB_SKR is not in the loop above.
    CB_SKR->setChecked(true);
    Box_Department->setTag(DefaultGroupID);
    Box_Department->setText(DefaultGroupName);
    for (DateBox *d : {Edit_D1, Edit_D2, Edit_D3})
        d->clear();
    LB_UpdateLog->hide();
}

// --- Keys and field exits ------------------------------------------------------------------

QWidget *TFrm_AA_StaffEdit1::nextInOrder(QWidget *field) const
{
    // Null for the last field, the remark, and for a widget outside the order; the caller then
    // leaves the focus where it is.
    const qsizetype at = m_order.indexOf(field);
    return at >= 0 && at + 1 < m_order.size() ? m_order.at(at + 1) : nullptr;
}

// Does two jobs for the watched editors: on losing focus it fills in the boxes derived from them,
// and on Enter it moves to the next box. Losing focus is passed on afterwards, so the editor still
// handles it itself.
bool TFrm_AA_StaffEdit1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == Edit1 || watched == Edit2)
            Edit1Exit();
        else if (watched == Edit9)
            Edit9Exit();
    } else if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        auto *field = qobject_cast<QWidget *>(watched->property("staffEditField").value<QObject *>());
        // The remark is left out because Enter starts a new line there. A watched widget without
        // the property gives a null field and keeps its usual keys.
        if (enter && field && field != Memo1) {
            if (auto *combo = qobject_cast<QComboBox *>(field))
                combo->hidePopup();
            // Edit4 is the last box above the tabs and the next one lies on the first tab. That
            // tab has to be in front, or the focus would go to a hidden page.
            if (field == Edit4)
                cxPageControl1->setCurrentWidget(cxTabSheet1);
            if (QWidget *next = nextInOrder(field))
                next->setFocus(Qt::TabFocusReason);
            // Swallows the key, also when there is no next box, so that neither the editor nor the
            // dialog acts on Enter as well.
            return true;
        }
    }
    return WorkerDialog::eventFilter(watched, event);
}

// Runs on leaving the name as well as the code itself, so a code that was emptied is filled again
// from the name.
void TFrm_AA_StaffEdit1::Edit1Exit()
{
    // A code typed by hand is never replaced.
    if (Edit2->text().isEmpty())
        Edit2->setText(PinyinInitials(Edit1->text()));
}

// When the id number yields a birthday it replaces the one in the box, even one typed by hand;
// when it yields none, the box keeps its date.
void TFrm_AA_StaffEdit1::Edit9Exit()
{
    const QString birthday = BirthdayFromIdCard(Edit9->text().trimmed());
    if (!birthday.isEmpty())
        Edit_D1->setText(birthday);
}

void TFrm_AA_StaffEdit1::ToggleRightCell()
{
    Rights->ToggleRightCell();
}

// --- Saving --------------------------------------------------------------------------------

void TFrm_AA_StaffEdit1::BitBtn1Click()
{
    // Mode 0 adds a record and keeps the window open for the next one, whatever EditFlag says.
    SaveMode = 0;
    ValidateRecord();
}

void TFrm_AA_StaffEdit1::BitBtn2Click()
{
    // EditFlag 0 gives mode 1, add and close; EditFlag 1 gives mode 2, change and close.
    SaveMode = EditFlag + 1;
    ValidateRecord();
}

void TFrm_AA_StaffEdit1::BitBtn3Click()
{
    reject();
}

// The tests trim the text but the save sends it as typed. An empty code is refused only for a
// change; for a new record it asks the server to number it.
void TFrm_AA_StaffEdit1::ValidateRecord()
{
    // The labels may carry the operator's own captions.
    if (Edit1->text().trimmed().isEmpty()) {
        // Drops the colon at the end of the caption: 员工姓名： becomes 员工姓名不能为空，请重新输入！
        ShowInfo(DropLastChar(Label1->text()) + QStringLiteral("不能为空，请重新输入！"));
        Edit1->setFocus();
        return;
    }
    if (SaveMode == 2 && Edit3->text().trimmed().isEmpty()) {
        ShowInfo(DropLastChar(Label3->text()) + QStringLiteral("不能为空，请重新输入！"));
        Edit3->setFocus();
        return;
    }
    // The rights rows are still arriving: the save follows them.
    if (m_rightsLoading) {
        // Only a flag, so several clicks during the load still make one save, in the mode of the
        // button clicked last.
        m_saveWaiting = true;
        return;
    }
    startSave();
}

// Takes the boxes as they stand, untrimmed. The department is the tag's id, not the text, and an
// empty date box has to give an invalid date, which the save turns into null or leaves out.
StaffRecordValues TFrm_AA_StaffEdit1::currentValues() const
{
    StaffRecordValues v;
    v.name = Edit1->text();
    v.namecode = Edit2->text();
    v.tablecode = Edit3->text();
    v.phone = Edit4->text();
    v.birthday = Edit_D1->date();
    v.sex = Box_Sex->currentText();
    v.place = Edit5->text();
    v.education = Box_EDU->currentText();
    v.professional = Edit6->text();
    v.school = Edit7->text();
    v.job = Edit8->text();
    v.departmentid = Box_Department->tag();
    v.entrydate = Edit_D2->date();
    v.leavedate = Edit_D3->date();
    v.idcard = Edit9->text();
    v.zip = Edit10->text();
    v.adr = Edit11->text();
    v.wxcode = Edit12->text();
    v.e_mail = Edit13->text();
    v.qq = Edit14->text();
    v.remark = Memo1->toPlainText();
    v.useflag = CB_LZ->isChecked();
    v.loginflag_p = CB_PDL->isChecked();
    v.loginflag_m = CB_MDL->isChecked();
    v.gly_flag = CB_GLY->isChecked();
    v.zg_flag = CB_ZG->isChecked();
    v.kj_flag = CB_KJ->isChecked();
    v.sk_flag = CB_SKR->isChecked();
    v.ywy_flag = CB_YWY->isChecked();
    return v;
}

// Gathers the input in busyOn, saves in the worker and finishes in busyOff. The values and the
// message are shared pointers because the three steps run after this method's own variables are
// gone.
void TFrm_AA_StaffEdit1::startSave()
{
    auto values = std::make_shared<StaffRecordValues>();
    // Starts as the failure text, so a worker that ends without setting it is not taken for a
    // success.
    auto msg = std::make_shared<QString>(kStaffEditSaveFailed);
    WorkerPlan plan;
    plan.busyOn = [this, values] {
        ShowSharedWait(session().WaitTextSave, this);
        // The marks become pending rights rows here, while nothing else touches them.
        if (Rights->CountRightChanges())
            Rights->ApplyRightChanges(FDM_Right);
        *values = currentValues();
    };
    plan.work = [this, values, msg] { *msg = SaveStaffRecord(*values); };
    // On failure the window stays open with everything typed still in place. On success modes 1
    // and 2 close it, while mode 0 clears it for the next record.
    plan.busyOff = [this, msg] {
        // Goes first because it needs FDM_Edit1 as read back by the save and the SaveMode just
        // used; the steps below clear the record.
        if (staffEditSuccess(*msg))
            CopyToHostView();
        HideSharedWait(this);
        setEnabled(true);
        if (!staffEditSuccess(*msg)) {
            ShowInfo(*msg);
            focusName();
            return;
        }
        if (SaveMode != 0) {
            doneWhenIdle(QDialog::Accepted); // this worker still runs
            return;
        }
        // The window turns to the next new record: no id, default values, cursor in the name.
        RecordID = 0;
        ShowRecord(false);
        focusName();
        // Drops the row of the record just saved, which the host grid has already received, so the
        // next record does not start with it.
        if (FDM_Edit1.isActive() && !FDM_Edit1.isEmpty())
            FDM_Edit1.deleteRow();
    };
    RunWorker(this, std::move(plan));
}

// Runs in the worker and touches no widget: the typed values come in as a copy taken beforehand.
// Returns the server's msg, or the failure text when nothing was sent, the call threw before a msg
// was read, or the reply held none.
QString TFrm_AA_StaffEdit1::SaveStaffRecord(const StaffRecordValues &values)
{
    QString result = kStaffEditSaveFailed;
    const bool update = SaveMode == 2;
    DeltaPack pack;
    // A change is measured against the record as read; without it nothing is sent.
    if (!update || (FDM_Edit1.isActive() && !FDM_Edit1.isEmpty())) {
        try {
            const ServerRequest request = StaffSaveRequest::Build(
                SaveMode, RecordID, values, FDM_Edit1, FDM_Right, pack, Clock::now(), session().OpID);
            ServerReply reply = request.post(NHP_Edit1);
            QString msg;
            // The msg decides the outcome, and a reply without it counts as a failure. For a new
            // record tbid brings the id the server gave; a change keeps the id it has.
            if (reply.readText(QStringLiteral("msg"), msg)) {
                result = msg;
                qint64 id = 0;
                if (!update && reply.readWhole(QStringLiteral("tbid"), id))
                    RecordID = id;
            }
        } catch (...) {
        }
    }
    // Reached after a success, a failure or an exception alike, since the catch above lets nothing
    // out.
    pack.ResetDeltaPack();
    // Reads the record back whether or not the save went through. CopyToHostView gets the row as
    // the server holds it, and a change tried again after a refusal is measured against current
    // values.
    if (RecordID > 0)
        SrvGetPackData(FDM_Edit1, NHP_Edit1, 0, kStaffView, QStringLiteral("*"),
                       QStringLiteral("staffid asc"), 1,
                       QStringLiteral("staffid=") + QString::number(RecordID));
    return result;
}

// The last argument tells a change from a new record. HostView is null when the window was opened
// without a grid.
void TFrm_AA_StaffEdit1::CopyToHostView()
{
    CopyRowToHostView(HostView.data(), FDM_Edit1, SaveMode == 2);
}
