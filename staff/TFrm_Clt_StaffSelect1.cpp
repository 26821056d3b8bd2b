/*
 * Lets the user tick staff members in a dialog and hands their ids back to the caller. The
 * constructor builds the widgets and reads the department tree; the staff list waits for the first
 * show, so SelectMode and SourceStaffID must be set before that. A search or a tree click rewrites
 * ListCondition, PickCondition joins it with the mode and department, and LoadStaffPickList
 * rebuilds the rows, all unticked, so ticks do not carry over between searches. The ids are read
 * off the rows, because the tables are closed after each load.
 */
#include "staff/TFrm_Clt_StaffSelect1.h"

#include "core/protocol/RecordRequests.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "core/lookup/TFrm_AA_TwoQuery.h"
#include "core/session/WindowUtils.h"
#include "platform/widgets/PopupEdit.h"
#include "staff/DepartmentTree.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The staff id has no column of its own, so it travels with the row as data of column 0.
constexpr int kStaffIdRole = Qt::UserRole;
constexpr int kCodeRole = Qt::UserRole + 1;

QPushButton *staffSelectButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Enter in an input field must not press a button of the dialog.
    b->setAutoDefault(false);
    return b;
}

QString staffSelectText(const MemTable &table, int row, const char *column)
{
    // A column absent from the reply yields an empty text instead of a read at index -1.
    const int c = table.fieldIndex(QLatin1String(column));
    return c < 0 ? QString() : table.value(row, c).toString();
}
} // namespace

TFrm_Clt_StaffSelect1::TFrm_Clt_StaffSelect1(QWidget *owner) : WorkerDialog(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_StaffSelect1"));
    setWindowTitle(QStringLiteral("选择员工"));
    resize(640, 520);
    for (HttpClient *c : {&NHP_Master1, &NHP_Department})
        c->setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);

    Label4 = new QLabel(QStringLiteral("关键词："), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->installEventFilter(this);
    SpeedButton3 = staffSelectButton(this, "SpeedButton3", QStringLiteral("查询"));
    auto *search = new QHBoxLayout;
    search->addWidget(Label4);
    search->addWidget(Edit3, 1);
    search->addWidget(SpeedButton3);

    Label1 = new QLabel(QStringLiteral("源操作员："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Box_CZY = new PopupEdit(this);
    Box_CZY->setObjectName(QStringLiteral("Box_CZY"));
    // The text is only the display; the id of the chosen operator is the tag, which PickCondition
    // and sourceStaffId read.
    Box_CZY->setTextReadOnly(true);
    Box_CZY->setPlaceholderText(QStringLiteral("下拉选择"));
    SpeedButton2 = staffSelectButton(this, "SpeedButton2", QStringLiteral("确定"));
    SpBtClose = staffSelectButton(this, "SpBtClose", QStringLiteral("退出"));
    auto *strip = new QHBoxLayout;
    strip->addWidget(Label1);
    strip->addWidget(Box_CZY, 1);
    strip->addStretch(1);
    strip->addWidget(SpeedButton2);
    strip->addWidget(SpBtClose);

    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("cxPageControl1"));
    TreeView1 = new QTreeWidget(tabs);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabs->addTab(TreeView1, QStringLiteral("部门"));

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setColumnCount(4);
    ListView1->setHeaderLabels(
        {QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("部门"), QStringLiteral("助记码")});
    for (int c = 0; c < 4; ++c)
        ListView1->setColumnWidth(c, 110);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setToolTip(QStringLiteral("请勾选您要选择的员工"));
    ListView1->header()->setSectionsClickable(true);
    ListView1->header()->setSortIndicatorShown(false);
    ListView1->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; "
                                            "border-bottom: 1px solid #d0d0d0; }"
                                            "QTreeView::item:selected { background: aqua; color: black; }"));

    auto *splitter = new QSplitter(this);
    splitter->addWidget(tabs);
    splitter->addWidget(ListView1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({160, 480});

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addLayout(strip);
    layout->addWidget(splitter, 1);

    PL_TwoQuery = new QWidget(this);
    PL_TwoQuery->setObjectName(QStringLiteral("PL_TwoQuery"));
    PL_TwoQuery->resize(420, 300);
    auto *panelLayout = new QVBoxLayout(PL_TwoQuery);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    Frm_AA_TwoQuery1 = new TFrm_AA_TwoQuery(PL_TwoQuery);
    Frm_AA_TwoQuery1->setObjectName(QStringLiteral("Frm_AA_TwoQuery1"));
    panelLayout->addWidget(Frm_AA_TwoQuery1);
    PL_TwoQuery->hide();
    Box_CZY->setPopupControl(PL_TwoQuery);
    // The lookup is set up anew at each opening and offers only staff with one of the two login
    // flags, the same test that PickCondition uses for operators.
    connect(Box_CZY, &PopupEdit::initPopup, this, [this] {
        SetupTwoQuery(Frm_AA_TwoQuery1, 0, nullptr, nullptr, nullptr, QString(), PL_TwoQuery, Box_CZY,
                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      QStringLiteral("v_aa_stafflist"), QStringLiteral("staffid"),
                      QStringLiteral("staffid,tablecode,name,namecode,by_department"),
                      QStringLiteral("staffid"), QStringLiteral("(loginflag_p=1 or loginflag_m=1)"));
    });

    connect(SpeedButton3, &QPushButton::clicked, this, &TFrm_Clt_StaffSelect1::SpeedButton3Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TFrm_Clt_StaffSelect1::SpeedButton2Click);
    connect(SpBtClose, &QPushButton::clicked, this, &TFrm_Clt_StaffSelect1::reject);
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            &TFrm_Clt_StaffSelect1::ListView1ColumnClick);
    // A tick arrives here as itemChanged, and the repaint gives the row its colour at once.
    connect(ListView1, &QTreeWidget::itemChanged, this, [this] { paintRows(); });

    // Comes last, as it needs TreeView1 and the timeouts set above. The tree does not depend on
    // SelectMode, which the caller has not set yet.
    LoadDepartmentTree();
}

TFrm_Clt_StaffSelect1::~TFrm_Clt_StaffSelect1() = default;

void TFrm_Clt_StaffSelect1::LoadDepartmentTree()
{
    DepartmentTree::Read(FDM_Department, NHP_Department);
    DepartmentTree::Fill(TreeView1, FDM_Department);
    // The table can go once the tree is filled: selectedDepartment gets the id from the tree item
    // alone.
    FDM_Department.close();
}

void TFrm_Clt_StaffSelect1::showEvent(QShowEvent *event)
{
    WorkerDialog::showEvent(event);
    // A dialog that is hidden and shown again keeps its rows, ticks and source operator, because
    // FormShow runs for the first show only.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TFrm_Clt_StaffSelect1::resizeEvent(QResizeEvent *event)
{
    WorkerDialog::resizeEvent(event);
    // Keeps the dialog at 480 by 500 or more: 400 by 600 becomes 480 by 600. The inner resize
    // brings a second resize event, which passes this test and ends the recursion.
    if (width() < 480 || height() < 500)
        resize(std::max(width(), 480), std::max(height(), 500));
}

void TFrm_Clt_StaffSelect1::FormShow()
{
    static const char16_t *const captions[] = {u"选择员工", u"选择操作员", u"选择其他操作员",
                                               u"选择操其他作员"};
    // The mode is the index into the four captions; a mode outside 0 to 3 keeps the title from the
    // constructor.
    if (SelectMode >= 0 && SelectMode <= 3)
        setWindowTitle(QString::fromUtf16(captions[SelectMode]));
    const bool source = SelectMode == 2;
    Label1->setVisible(source);
    Box_CZY->setVisible(source);
    // The logged-in operator is the first source. The tag must be set before the list is loaded,
    // since PickCondition leaves that id out of the rows.
    if (source) {
        Box_CZY->setTag(session().OpID);
        Box_CZY->setText(session().OpName);
    }
    ListCondition = QStringLiteral("1=1");
    LoadStaffPickList();
    Edit3->setFocus();
}

qint64 TFrm_Clt_StaffSelect1::selectedDepartment() const
{
    return DepartmentTree::IdOf(TreeView1->currentItem());
}

QString TFrm_Clt_StaffSelect1::PickCondition() const
{
    // Builds the condition by appending terms, so ListCondition must never be empty; "1=1" stands
    // for no restriction. With mode 2, source 7 and department 3 the result is "1=1 and
    // (loginflag_p=1 or loginflag_m=1) and staffid<>7 and departmentid=3 and useflag=0". The or
    // pair needs its brackets because "and" binds tighter.
    QString condition = ListCondition;
    switch (SelectMode) {
    case 1:
        condition += QStringLiteral(" and (loginflag_p=1 or loginflag_m=1)");
        break;
    case 2:
        condition += QStringLiteral(" and (loginflag_p=1 or loginflag_m=1) and staffid<>") +
                     QString::number(Box_CZY->tag());
        break;
    case 3:
        condition += QStringLiteral(" and (loginflag_p=1 or loginflag_m=1) and gly_flag=0 and staffid<>") +
                     QString::number(SourceStaffID);
        break;
    default:
        break;
    }
    // Department 0 means no restriction. The selected department also narrows a keyword search,
    // not just a click in the tree.
    if (const qint64 department = selectedDepartment(); department != 0)
        condition += QStringLiteral(" and departmentid=") + QString::number(department);
    condition += QStringLiteral(" and useflag=0");
    return condition;
}

void TFrm_Clt_StaffSelect1::LoadStaffPickList()
{
    SrvGetPackData(FDM_Master1, NHP_Master1, 0, QStringLiteral("v_aa_stafflist"),
                   QStringLiteral("tablecode,name,by_department,namecode,staffid"),
                   QStringLiteral("tablecode asc"), 1, PickCondition());
    ListView1->setUpdatesEnabled(false);
    {
        // Filling a row changes its texts and check state, and each change would emit itemChanged
        // and repaint the whole list. The block ends with this scope, and one paintRows call
        // follows.
        const QSignalBlocker block(ListView1);
        ListView1->clear();
        // A table that is not active after the read leaves the list empty.
        for (int r = 0; FDM_Master1.isActive() && r < FDM_Master1.rowCount(); ++r) {
            auto *item = new QTreeWidgetItem(ListView1);
            item->setText(0, staffSelectText(FDM_Master1, r, "tablecode"));
            item->setText(1, staffSelectText(FDM_Master1, r, "name"));
            item->setText(2, staffSelectText(FDM_Master1, r, "by_department"));
            item->setText(3, staffSelectText(FDM_Master1, r, "namecode"));
            item->setData(0, kStaffIdRole, staffSelectText(FDM_Master1, r, "staffid"));
            item->setData(0, kCodeRole, staffSelectText(FDM_Master1, r, "tablecode"));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
        if (QTreeWidgetItem *first = ListView1->topLevelItem(0))
            ListView1->setCurrentItem(first);
    }
    paintRows();
    ListView1->setUpdatesEnabled(true);
    // The rows hold copies of all they need, the staff id included, so sorting and reading the
    // ticks work without the table.
    FDM_Master1.close();
}

void TFrm_Clt_StaffSelect1::paintRows()
{
    // Setting a background emits itemChanged too, which would call this method again without end.
    const QSignalBlocker block(ListView1);
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ListView1->topLevelItem(i);
        // The empty brush wipes the colour of an earlier pass. A tick wins over the stripe: the
        // second row (i = 1) is cyan while ticked and gets its stripe back when unticked.
        QBrush brush;
        if (item->checkState(0) == Qt::Checked)
            brush = QBrush(QColor(0, 255, 255));
        else if (i % 2 == 1)
            brush = palette().brush(QPalette::ToolTipBase);
        for (int c = 0; c < ListView1->columnCount(); ++c)
            item->setBackground(c, brush);
    }
}

void TFrm_Clt_StaffSelect1::SpeedButton3Click()
{
    // The text ends up between single quotes in the condition, so its own quotes have to be
    // escaped first.
    const QString x = EscapeQuotes(Edit3->text());
    const auto like = [&x](const char *column) {
        return QLatin1String(column) + QStringLiteral(" like '%") + x + QStringLiteral("%'");
    };
    // The outer brackets keep the or chain one term when PickCondition appends its "and" parts.
    // Without them the mode and department would bind to the last column only. An empty search
    // text gives "like '%%'", which matches every value that is not null.
    ListCondition = QStringLiteral(" (") + like("tablecode") + QStringLiteral(" or ") + like("name") +
                    QStringLiteral(" or ") + like("namecode") + QStringLiteral(" or ") +
                    like("by_department") + QStringLiteral(" or ") + like("by_departmentcode") +
                    QStringLiteral(")");
    LoadStaffPickList();
    Edit3->setFocus();
    Edit3->setCursorPosition(int(Edit3->text().size()));
}

void TFrm_Clt_StaffSelect1::TreeView1Click()
{
    if (!TreeView1->currentItem())
        return;
    // A click in the tree drops the keyword condition; the department itself is added by
    // PickCondition from the current item.
    ListCondition = QStringLiteral("1=1");
    LoadStaffPickList();
}

void TFrm_Clt_StaffSelect1::ListView1ColumnClick(int column)
{
    // One direction serves all columns and flips before the sort, so the first click sorts
    // descending and a next click on another column ascending.
    m_descending = !m_descending;
    QList<QTreeWidgetItem *> items;
    // Taking an item out does not delete it: ticks and ids survive the sort, and the items belong
    // to no widget until they are added back below.
    while (ListView1->topLevelItemCount() > 0)
        items.append(ListView1->takeTopLevelItem(0));
    const bool descending = m_descending;
    // The comparison is by text, so ascending "10" comes before "9". Rows with equal text keep
    // their present order in both directions.
    std::stable_sort(items.begin(), items.end(),
                     [column, descending](QTreeWidgetItem *a, QTreeWidgetItem *b) {
                         const int order = a->text(column).compare(b->text(column), Qt::CaseInsensitive);
                         return descending ? order > 0 : order < 0;
                     });
    ListView1->addTopLevelItems(items);
    // The stripes follow the position in the list, which has just changed.
    paintRows();
}

QString TFrm_Clt_StaffSelect1::StaffIdOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kStaffIdRole).toString() : QString();
}

QStringList TFrm_Clt_StaffSelect1::checkedStaffIds() const
{
    QStringList ids;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ListView1->topLevelItem(i);
        // The check state counts, not the highlighted row, so a row that is merely selected is not
        // returned.
        if (item->checkState(0) == Qt::Checked)
            ids.append(StaffIdOf(item));
    }
    return ids;
}

int TFrm_Clt_StaffSelect1::sourceStaffId() const
{
    // In mode 2 the popup's tag decides, and a value given to setSourceStaffId is not read back.
    return SelectMode == 2 ? int(Box_CZY->tag()) : int(SourceStaffID);
}

void TFrm_Clt_StaffSelect1::SpeedButton2Click()
{
    // SelectOK says that the list had rows, not that one is ticked, so the caller has to look at
    // the ids as well. With an empty list the dialog closes and SelectOK keeps its value. In mode
    // 2 a missing source (tag 0) leaves the dialog open.
    if (ListView1->topLevelItemCount() > 0) {
        if (SelectMode == 2 && Box_CZY->tag() == 0) {
            ShowInfo(QStringLiteral("源操作员不能为空，请重新选择！"));
            return;
        }
        SelectOK = 1;
    }
    accept();
}

bool TFrm_Clt_StaffSelect1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit3 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Key_Enter is the key of the number pad. Returning true consumes the key press, so the
        // dialog does not handle it a second time.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SpeedButton3Click();
            return true;
        }
    }
    return WorkerDialog::eventFilter(watched, event);
}
