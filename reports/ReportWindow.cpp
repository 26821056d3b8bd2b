/*
 * Drives a statistics window: filter rows on the left, a report grid on the right, both shaped by
 * the spec. A full load has two stages: StartGridAndLoad fetches the column settings and rebuilds
 * the grid, then StartReportLoad fetches the rows. Worker code hands its results to the widgets
 * through Synchronize. ReportCondition is the state shared by loading, refreshing and printing; it
 * is set when the window is first filled and when 统计 is pressed, so edits in the filter rows have
 * no effect before that.
 */
#include "reports/ReportWindow.h"

#include "core/protocol/BillRequests.h"
#include "core/grid/BuildGridColumns.h"
#include "core/runtime/BusyWorker.h"
#include "core/runtime/Clock.h"
#include "core/grid/ColumnSettings.h"
#include "core/grid/GridExport.h"
#include "core/grid/GridNumericCell.h"
#include "core/grid/GridStyles.h"
#include "core/grid/OpenGridCfg.h"
#include "core/runtime/PrintBillRoute.h"
#include "core/session/Rights.h"
#include "core/session/Session.h"
#include "core/runtime/SharedWaitWindow.h"
#include "core/runtime/SyncProcedure.h"
#include "core/lookup/TFrm_AA_OneQuery.h"
#include "core/lookup/TFrm_AA_TwoQuery.h"
#include "core/session/WindowUtils.h"
#include "platform/data/LocalDatabase.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"
#include "platform/widgets/ActivityIndicator.h"
#include "platform/widgets/CalendarLocale.h"
#include "platform/widgets/PopupEdit.h"
#include "reports/StatementExportWorker.h"
#include "reports/StatementWorkbook.h"
#include "shell/ClientConfigIni.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace {
const QString kReportHint = QStringLiteral("单击右键更多操作......");
// SpeedButton1Click reads the columns by position: 0 is the record id, 1 the name shown in the
// menu. Keep that order when changing the query.
const QString kStatementStylesSql =
    QStringLiteral("select RecID,stylename,flag2 from printcfg where flag1=0 and flag2=1 order by "
                   "defaultstyle,flag2,curno asc");
// Low enough that the sales windows' first tab, its note-state row at the foot, stands
// whole above the statistics types in a maximised window of a 1024×768 screen.
constexpr int kReportRowHeight = 28;

QPushButton *reportButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Inside a QDialog a push button is auto-default unless told otherwise, and Enter in a filter
    // field could then press it.
    b->setAutoDefault(false);
    return b;
}

// The request of one load, read on the UI thread before the worker posts it.
struct ReportRequest
{
    // The filter text. condition2 and condition3 carry the select and group parts and are filled
    // only in summary windows; detail windows leave them empty.
    QString condition1;
    QString condition2;
    QString condition3;
    QString sort;
    // Filled by the worker, then moved into FDM_Master1 on the UI thread, so the grid's table is
    // not touched while the request runs.
    MemTable rows;
};

// One chooser shared by all report windows. While it is empty, statementCommand opens the real
// save dialog.
ReportWindow::StatementFileChooser &statementFileChooser()
{
    static ReportWindow::StatementFileChooser chooser;
    return chooser;
}

} // namespace

ReportWindow::ReportWindow(const ReportWindowLayout &spec, QWidget *owner)
    : TabbedListWindow(spec.caption, owner), m_spec(spec)
{
    setObjectName(spec.className);
    // FormShow starts the label load right after the grid load, so the labels, the column settings
    // and the rows each have a client of their own.
    for (HttpClient *c : {&NHP_Master1, &m_gridCfgClient, &m_labelClient})
        c->setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);

    auto *splitter = new QSplitter(this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(buildFilterPanel());
    splitter->addWidget(buildReportPanel());
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({330, 870});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter, 1);
    // Must come after buildFilterPanel, which registers the lookup boxes in m_controls; a box not
    // found there is left without a panel.
    buildLookups();
}

ReportWindow::~ReportWindow()
{
    // Members are destroyed before QWidget deletes its children, so the grid would outlive
    // FDM_Master1 and still point at it. It has to let go of the table first.
    cxGDBTV_M->setTable(nullptr);
}

// Builds the tabs, then walks the row table once and creates each row's box, caption and value
// widget. The boxes and value widgets go into m_controls under the names from the table, which is
// how filterValues, FormShow and bindLookup find them again.
QWidget *ReportWindow::buildFilterPanel()
{
    auto *left = new QWidget(this);
    left->setObjectName(QStringLiteral("PL_Left"));
    left->setMinimumWidth(300);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);

    PageControl1 = new QTabWidget(left);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Only the sales table has rows on the third tab. In receipt windows GridPanel3 stays null,
    // which is why the loops over the three panels test each pointer.
    const int tabs = m_spec.sales ? 3 : 2;
    QWidget *panels[3] = {};
    QGridLayout *grids[3] = {};
    int nextRow[3] = {};
    for (int t = 0; t < tabs; ++t) {
        auto *page = new QWidget(PageControl1);
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(2, 4, 2, 2);
        auto *panel = new QWidget(page);
        panel->setObjectName(QStringLiteral("GridPanel%1").arg(t + 1));
        auto *grid = new QGridLayout(panel);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(4);
        grid->setVerticalSpacing(0);
        grid->setColumnStretch(0, 10);
        grid->setColumnStretch(1, 40);
        grid->setColumnStretch(2, 50);
        pageLayout->addWidget(panel);
        pageLayout->addStretch(1);
        PageControl1->addTab(page, QStringLiteral("统计条件%1").arg(t + 1));
        panels[t] = panel;
        grids[t] = grid;
    }
    GridPanel1 = panels[0];
    GridPanel2 = panels[1];
    GridPanel3 = panels[2];

    // nextRow counts the lines of each tab separately, so rows of different tabs may be mixed in
    // the table. A date range calls this twice; the second call passes neither box nor caption and
    // leaves those cells free.
    const auto addRow = [&](int tab, QWidget *box, QWidget *caption, QWidget *value) {
        QGridLayout *g = grids[tab];
        const int r = nextRow[tab]++;
        g->setRowMinimumHeight(r, kReportRowHeight);
        if (box)
            g->addWidget(box, r, 0, Qt::AlignCenter);
        if (caption)
            g->addWidget(caption, r, 1);
        g->addWidget(value, r, 2);
    };

    for (const ReportConditions::Row &row : ReportConditions::Rows(m_spec.sales)) {
        QWidget *panel = panels[row.tab];
        auto *box = new QCheckBox(panel);
        box->setObjectName(row.checkBox);
        // Only the first date row starts ticked. The opening load does not read the ticks, but the
        // first press of 统计 does.
        box->setChecked(row.checkBox == QLatin1String("CheckBox1"));
        m_controls.insert(row.checkBox, box);
        auto *caption = new QLabel(row.caption, panel);
        caption->setObjectName(QStringLiteral("Label_") + row.control);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        switch (row.kind) {
        case ReportConditions::Kind::DateRange: {
            QDateEdit *pickers[2] = {};
            const QString names[2] = {row.control, row.toControl};
            for (int i = 0; i < 2; ++i) {
                auto *p = new QDateEdit(panel);
                p->setObjectName(names[i]);
                p->setCalendarPopup(true);
                CalendarLocale::apply(p->calendarWidget());
                p->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
                m_controls.insert(names[i], p);
                pickers[i] = p;
            }
            addRow(row.tab, box, caption, pickers[0]);
            if (row.checkBox == QLatin1String("CheckBox1")) {
                // The busy sign of the label load sits under the first range.
                AID_Label = new ActivityIndicator(panel);
                AID_Label->setObjectName(QStringLiteral("AID_Label"));
                AID_Label->setFixedSize(22, 22);
                AID_Label->hide();
                // nextRow already points at the to picker's line, whose first two columns stay
                // empty. The sign sits there and needs no line of its own, but this only works
                // between the two addRow calls.
                grids[row.tab]->addWidget(AID_Label, nextRow[row.tab], 0, 1, 2, Qt::AlignCenter);
            }
            addRow(row.tab, nullptr, nullptr, pickers[1]);
            break;
        }
        case ReportConditions::Kind::Contains: {
            auto *e = new QLineEdit(panel);
            e->setObjectName(row.control);
            if (row.maxLength > 0)
                e->setMaxLength(row.maxLength);
            m_controls.insert(row.control, e);
            addRow(row.tab, box, caption, e);
            break;
        }
        case ReportConditions::Kind::Equals: {
            auto *b = new PopupEdit(panel);
            b->setObjectName(row.control);
            // The row filters by equality, so a partly typed name would match nothing; the text is
            // meant to come from the panel.
            b->setTextReadOnly(true);
            b->setPlaceholderText(QStringLiteral("下拉选择"));
            m_controls.insert(row.control, b);
            addRow(row.tab, box, caption, b);
            break;
        }
        case ReportConditions::Kind::BillState: {
            Box_BillState = new QComboBox(panel);
            Box_BillState->setObjectName(row.control);
            Box_BillState->addItems(ReportConditions::BillStateItems(m_spec.sales));
            // The list stands at 已审核 while its box starts unticked, so the row adds nothing to the
            // condition until the box is ticked.
            Box_BillState->setCurrentIndex(2); // 已审核
            m_controls.insert(row.control, Box_BillState);
            addRow(row.tab, box, caption, Box_BillState);
            break;
        }
        }
    }
    // Where the window is lower than its conditions, they scroll; the statistics types and
    // the buttons below them stay in view.
    auto *conditions = new QScrollArea(left);
    conditions->setObjectName(QStringLiteral("PL_Conditions"));
    conditions->setWidgetResizable(true);
    conditions->setFrameShape(QFrame::NoFrame);
    conditions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    conditions->setWidget(PageControl1);
    leftLayout->addWidget(conditions, 1);

    RadioGroup1 = new QGroupBox(QStringLiteral("统计类型"), left);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto *radios = new QGridLayout(RadioGroup1);
    radios->setContentsMargins(6, 2, 6, 2);
    radios->setVerticalSpacing(2);
    m_radios = new QButtonGroup(this);
    for (int i = 0; i < m_spec.radioCaptions.size(); ++i) {
        auto *r = new QRadioButton(m_spec.radioCaptions[i], RadioGroup1);
        r->setObjectName(QStringLiteral("RadioItem%1").arg(i));
        m_radios->addButton(r, i);
        radios->addWidget(r, i / 2, i % 2);
    }
    setRadioIndex(0);
    leftLayout->addWidget(RadioGroup1);

    auto *buttons = new QHBoxLayout;
    SpeedButton26 = reportButton(left, "SpeedButton26", QStringLiteral("全勾"));
    SpeedButton27 = reportButton(left, "SpeedButton27", QStringLiteral("全清"));
    SpeedButton3 = reportButton(left, "SpeedButton3", QStringLiteral("统计"));
    buttons->addWidget(SpeedButton26);
    buttons->addWidget(SpeedButton27);
    buttons->addWidget(SpeedButton3, 2);
    leftLayout->addLayout(buttons);

    connect(SpeedButton3, &QPushButton::clicked, this, &ReportWindow::SpeedButton3Click);
    connect(SpeedButton26, &QPushButton::clicked, this, &ReportWindow::SpeedButton26Click);
    connect(SpeedButton27, &QPushButton::clicked, this, &ReportWindow::SpeedButton27Click);
    return left;
}

QWidget *ReportWindow::buildReportPanel()
{
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    // This box sits outside the condition panels, so 全勾 and 全清 do not change it. It controls the
    // grouping, not the filter.
    CheckBox23 = new QCheckBox(m_spec.groupBoxCaption, right);
    CheckBox23->setObjectName(QStringLiteral("CheckBox23"));
    CheckBox23->setChecked(m_spec.groupBoxTicked);
    LB_Msg = new QLabel(right);
    LB_Msg->setObjectName(QStringLiteral("LB_Msg"));
    LB_Msg->setAlignment(Qt::AlignCenter);
    QFont bold = LB_Msg->font();
    bold.setBold(true);
    LB_Msg->setFont(bold);
    LB_Msg->setStyleSheet(QStringLiteral("color: #FF0000;"));
    SpeedButton1 = reportButton(right, "SpeedButton1", QStringLiteral("打印"));
    SpeedButton1->setVisible(m_spec.printButton);
    SpeedButton2 = reportButton(right, "SpeedButton2", QStringLiteral("导出"));
    SpBtClose = reportButton(right, "SpBtClose", QStringLiteral("退出"));
    bar->addWidget(CheckBox23);
    bar->addWidget(LB_Msg, 1);
    bar->addWidget(SpeedButton1);
    bar->addWidget(SpeedButton2);
    bar->addWidget(SpBtClose);
    rightLayout->addLayout(bar);

    cxGDBTV_M = new DataGrid(right);
    cxGDBTV_M->setObjectName(QStringLiteral("cxGDBTV_M"));
    cxGDBTV_M->setTable(&FDM_Master1);
    cxGDBTV_M->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGDBTV_M->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGDBTV_M->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxGDBTV_M->setIndicatorWidth(35);
    cxGDBTV_M->setIndicatorDrawHandler(DrawRowNumberIndicator);
    cxGDBTV_M->setFooterVisible(true);
    cxGDBTV_M->setSortingEnabled(true);
    cxGDBTV_M->setWordWrap(true);
    cxGDBTV_M->horizontalHeader()->setSectionsMovable(false);
    cxGDBTV_M->setContextMenuPolicy(Qt::CustomContextMenu);
    ApplyGridStyles(cxGDBTV_M);
    // The handler captures the painter by value and no pointer to the window, so painting a cell
    // depends only on the spec's choice and the cell itself.
    if (m_spec.painter != ReportWindowLayout::Painter::None)
        cxGDBTV_M->setCellDrawHandler(
            [painter = m_spec.painter](GridCellStyle &canvas, const GridDataCell &cell) {
                PaintReportCell(painter, canvas, cell);
            });
    rightLayout->addWidget(cxGDBTV_M, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Refresh1 = AddRefreshAction(PopupMenu1, this, "Refresh1");
    if (!m_spec.summary) {
        N2 = PopupMenu1->addAction(QStringLiteral("收拢"));
        N2->setObjectName(QStringLiteral("N2"));
        N3 = PopupMenu1->addAction(QStringLiteral("展开"));
        N3->setObjectName(QStringLiteral("N3"));
        connect(N2, &QAction::triggered, this, &ReportWindow::N2Click);
        connect(N3, &QAction::triggered, this, &ReportWindow::N3Click);
    }
    if (m_spec.printButton) {
        // The workbook commands stay hidden unless the installation asks for them.
        PopupMenu1->addSeparator();
        N11 = PopupMenu1->addAction(QStringLiteral("定制导出1"));
        N11->setObjectName(QStringLiteral("N11"));
        N21 = PopupMenu1->addAction(QStringLiteral("定制导出2"));
        N21->setObjectName(QStringLiteral("N21"));
        // The setting is read once while the window is built, so a change shows only in windows
        // opened later.
        const bool shown = ClientConfigIni::readInt(QStringLiteral("CustomExport")) == 1;
        N11->setVisible(shown);
        N21->setVisible(shown);
        connect(N11, &QAction::triggered, this, &ReportWindow::N11Click);
        connect(N21, &QAction::triggered, this, &ReportWindow::N21Click);
    }
    PopupMenu1->addSeparator();
    N5 = PopupMenu1->addAction(QStringLiteral("表格列配置"));
    N5->setObjectName(QStringLiteral("N5"));
    PM_Print = new QMenu(this);
    PM_Print->setObjectName(QStringLiteral("PM_Print"));

    // A scroll area reports this point in the coordinates of its viewport, so the viewport, not
    // the grid, has to map it to the screen.
    connect(cxGDBTV_M, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(cxGDBTV_M->viewport()->mapToGlobal(at)); });
    connect(Refresh1, &QAction::triggered, this, &ReportWindow::Refresh1Click);
    connect(N5, &QAction::triggered, this, &ReportWindow::N5Click);
    connect(CheckBox23, &QCheckBox::clicked, this, &ReportWindow::CheckBox23Click);
    connect(SpeedButton1, &QPushButton::clicked, this, &ReportWindow::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &ReportWindow::SpeedButton2Click);
    connect(SpBtClose, &QPushButton::clicked, this, &ReportWindow::closeWindow);
    return right;
}

// Creates one panel with a single-level query and one with a two-level query, shared by all lookup
// boxes of the window. They start hidden and empty of settings; bindLookup arranges that a box
// sets up its panel when it opens.
void ReportWindow::buildLookups()
{
    const auto panel = [this](const char *name) {
        auto *p = new QWidget(this);
        p->setObjectName(QLatin1String(name));
        p->resize(320, 260);
        auto *pl = new QVBoxLayout(p);
        pl->setContentsMargins(0, 0, 0, 0);
        p->hide();
        return p;
    };
    PL_OneQuery = panel("PL_OneQuery");
    Frm_AA_OneQuery1 = new TFrm_AA_OneQuery(PL_OneQuery);
    Frm_AA_OneQuery1->setObjectName(QStringLiteral("Frm_AA_OneQuery1"));
    PL_OneQuery->layout()->addWidget(Frm_AA_OneQuery1);
    PL_TwoQuery = panel("PL_TwoQuery");
    Frm_AA_TwoQuery1 = new TFrm_AA_TwoQuery(PL_TwoQuery);
    Frm_AA_TwoQuery1->setObjectName(QStringLiteral("Frm_AA_TwoQuery1"));
    PL_TwoQuery->layout()->addWidget(Frm_AA_TwoQuery1);
    for (const ReportConditions::Row &row : ReportConditions::Rows(m_spec.sales))
        if (row.kind == ReportConditions::Kind::Equals)
            bindLookup(row, lookupBox(row.control));
}

// Connects a box to the shared panel its row asks for. The setup runs at each opening rather than
// once, since the panel may still be set for another box: after 客户名称 it would go on listing
// aa_company when 开单人 opens. The row is captured by value, so the handler does not depend on the
// caller's reference.
void ReportWindow::bindLookup(const ReportConditions::Row &row, PopupEdit *box)
{
    if (!box)
        return;
    const bool two = row.lookup == ReportConditions::Lookup::Two;
    box->setPopupControl(two ? PL_TwoQuery : PL_OneQuery);
    connect(box, &PopupEdit::initPopup, this, [this, row, box, two] {
        if (two)
            SetupTwoQuery(Frm_AA_TwoQuery1, 0, nullptr, nullptr, nullptr, QString(), PL_TwoQuery, box,
                          edit(QStringLiteral("Edit5")), edit(QStringLiteral("Edit3")),
                          edit(QStringLiteral("Edit4")), nullptr, nullptr, nullptr, nullptr,
                          lookupBox(QStringLiteral("Box_Department")), row.table, row.key, row.fields,
                          row.key, row.extraCondition);
        else
            SetupOneQuery(Frm_AA_OneQuery1, 0, nullptr, nullptr, nullptr, QString(), PL_OneQuery, box,
                          row.table, row.key, row.fields, row.key, row.extraCondition);
    });
}

// Gives null for an unknown name and for a widget of another class, so callers test the result.
// The same holds for picker, edit and lookupBox.
QCheckBox *ReportWindow::checkBox(const QString &name) const
{
    return qobject_cast<QCheckBox *>(m_controls.value(name));
}

QWidget *ReportWindow::control(const QString &name) const
{
    return m_controls.value(name);
}

QDateEdit *ReportWindow::picker(const QString &name) const
{
    return qobject_cast<QDateEdit *>(m_controls.value(name));
}

QLineEdit *ReportWindow::edit(const QString &name) const
{
    QWidget *w = m_controls.value(name);
    // Asks for exactly QLineEdit. A qobject_cast would also accept subclasses, and a special edit
    // could then be taken for a plain text row.
    return w && w->metaObject() == &QLineEdit::staticMetaObject ? static_cast<QLineEdit *>(w) : nullptr;
}

PopupEdit *ReportWindow::lookupBox(const QString &name) const
{
    return qobject_cast<PopupEdit *>(m_controls.value(name));
}

int ReportWindow::radioIndex() const
{
    // checkedId is -1 while no button is checked; the index then falls back to 0, so that it can
    // be used on the spec's lists.
    return std::max(0, m_radios->checkedId());
}

void ReportWindow::setRadioIndex(int index)
{
    // An index without a button is ignored, which also covers a spec with no radio captions.
    if (QAbstractButton *b = m_radios->button(index))
        b->setChecked(true);
}

// Returns one value for each row, unticked rows included. Build pairs values and rows by index, so
// leaving one out would shift the values after it onto the wrong columns. It reads widgets and
// therefore belongs on the UI thread.
QVector<ReportConditions::Value> ReportWindow::filterValues() const
{
    QVector<ReportConditions::Value> values;
    for (const ReportConditions::Row &row : ReportConditions::Rows(m_spec.sales)) {
        ReportConditions::Value v;
        if (QCheckBox *box = checkBox(row.checkBox))
            v.checked = box->isChecked();
        switch (row.kind) {
        case ReportConditions::Kind::DateRange:
            if (QDateEdit *p = picker(row.control))
                v.from = p->date();
            if (QDateEdit *p = picker(row.toControl))
                v.to = p->date();
            break;
        case ReportConditions::Kind::Contains:
            if (QLineEdit *e = edit(row.control))
                v.text = e->text();
            break;
        case ReportConditions::Kind::Equals:
            if (PopupEdit *b = lookupBox(row.control))
                v.text = b->text();
            break;
        case ReportConditions::Kind::BillState:
            v.billState = Box_BillState ? Box_BillState->currentIndex() : 0;
            break;
        }
        values.append(v);
    }
    return values;
}

// Sets every range to the month so far, also the unticked ones, and uses the same two dates for
// the opening condition and the statement's period. On 15 March 2024 that is 1 to 15 March. The
// day is read once, so pickers and condition agree even if midnight passes in between.
void ReportWindow::FormShow()
{
    const QDate today = Clock::today();
    const QDate first(today.year(), today.month(), 1);
    for (const ReportConditions::Row &row : ReportConditions::Rows(m_spec.sales)) {
        if (row.kind != ReportConditions::Kind::DateRange)
            continue;
        if (QDateEdit *p = picker(row.control))
            p->setDate(first);
        if (QDateEdit *p = picker(row.toControl))
            p->setDate(today);
    }
    ReportCondition = ReportConditions::Opening(today);
    m_periodFrom = first;
    m_periodTo = today;
    cxGDBTV_M->setToolTip(kReportHint);
    StartGridAndLoad();
    LoadConditionLabels();
}

void ReportWindow::SpeedButton3Click()
{
    // Read once and used for both the condition and the period, so the two cannot differ.
    const QVector<ReportConditions::Value> values = filterValues();
    ReportCondition = ReportConditions::Build(m_spec.sales, values);
    // The statement's period is the one its figures were filtered by: the first date row.
    m_periodFrom = m_periodTo = QDate();
    const QVector<ReportConditions::Row> rows = ReportConditions::Rows(m_spec.sales);
    for (int i = 0; i < rows.size() && i < values.size(); ++i)
        if (rows[i].kind == ReportConditions::Kind::DateRange) {
            // With the row unticked both dates stay invalid: the figures are then not limited by
            // this range, and the statement has no period to name.
            if (values[i].checked) {
                m_periodFrom = values[i].from;
                m_periodTo = values[i].to;
            }
            // Stops at the first date row whether it is ticked or not. Otherwise a ticked 审核时间
            // could pass for the statement's period.
            break;
        }
    StartGridAndLoad();
}

void ReportWindow::SpeedButton26Click()
{
    for (QWidget *panel : {GridPanel1, GridPanel2, GridPanel3})
        if (panel)
            CheckAllBoxes(panel, true);
}

void ReportWindow::SpeedButton27Click()
{
    for (QWidget *panel : {GridPanel1, GridPanel2, GridPanel3})
        if (panel)
            CheckAllBoxes(panel, false);
}

// Fetches the caption settings on the worker and applies them on the UI thread, because
// ApplyConditionLabels changes widgets. It shows only the small sign in the filter panel and
// leaves the grid and the shared wait window alone.
void ReportWindow::LoadConditionLabels()
{
    WorkerPlan plan;
    plan.busyOn = [this] { ShowLabelBusy(true); };
    plan.work = [this] {
        LoadLabelCaptions(m_labelCfg, m_labelClient, m_spec.labelGridName);
        Synchronize([this] { ApplyConditionLabels(); });
    };
    plan.busyOff = [this] { ShowLabelBusy(false); };
    RunWorker(this, std::move(plan));
}

void ReportWindow::ShowLabelBusy(bool on)
{
    AID_Label->setVisible(on);
    AID_Label->setAnimate(on);
}

void ReportWindow::ApplyConditionLabels()
{
    for (QWidget *panel : {GridPanel1, GridPanel2, GridPanel3})
        if (panel)
            ApplyLabelCaptions(m_labelCfg, panel);
}

// First stage of a full load, needed whenever the columns may change: at the start, on 统计, when
// the grouping box is clicked and after the column settings were edited. The rows are requested
// from the after step, so the new columns are in place before the data arrives.
void ReportWindow::StartGridAndLoad()
{
    WorkerPlan plan;
    plan.busyOn = [this] { ShowReportBusy(true, session().WaitTextGridCfg, 0); };
    plan.work = [this] {
        LoadGridColumns(m_gridCfg, m_gridCfgClient, m_spec.gridName, true);
        Synchronize([this] { BuildReportGrid(); });
    };
    plan.busyOff = [this] { ShowReportBusy(false, QString(), 1); };
    plan.after = [this] { Synchronize([this] { StartReportLoad(); }); };
    RunWorker(this, std::move(plan));
}

void ReportWindow::BuildReportGrid()
{
    // The old rows go before their columns are replaced. The grid is therefore empty after this
    // method until StartReportLoad brings new rows.
    FDM_Master1.close();
    GridBuildOptions options;
    options.gridName = m_spec.gridName;
    options.currency = true;
    options.footerTotals = true;
    // Without a state list in the spec the two columns show their stored values; with one, the
    // numbers are shown through the lists of texts.
    if (m_spec.billStates > 0) {
        options.valueLists.insert(QStringLiteral("billstate"), BillStateItems(m_spec.billStates));
        options.valueLists.insert(QStringLiteral("printqty"), PrintQtyItems());
    }
    const bool ticked = CheckBox23->isChecked();
    if (m_spec.summary) {
        // In a summary window the box decides whether the rows are split by month. Unticked, the
        // by_date column is hidden, because ApplyReportGrouping then leaves by_date out of the
        // select and the rows bring no value for it.
        options.grouping = ticked;
        if (ticked)
            options.groupField = QStringLiteral("by_date");
        else
            options.hiddenFields = {QStringLiteral("by_date")};
        options.labelRow = ticked ? 1 : 2;
    } else {
        // In a detail window the chosen statistics type names the field to group by; unticked, the
        // rows stay a flat list. Here radioValues holds field names, while summary windows use the
        // same list for the texts put into the query.
        options.grouping = ticked;
        if (ticked)
            options.groupField = m_spec.radioValues.value(radioIndex());
        options.labelRow = 1;
    }
    GridColumnsBuild build = BuildGridColumns(m_gridCfg, options);
    // A value of the note's header repeats on each of its lines, so a plain sum would count it
    // several times. These columns are tied to the note key, to be summed once per note: three
    // lines of one note showing 100 should add 100, not 300. Group and footer sums need the same
    // treatment, or they would disagree.
    for (QVector<GridSummaryItem> *items : {&build.footerSummaries, &build.groupSummaries})
        for (GridSummaryItem &item : *items)
            if (m_spec.noteColumns.contains(item.fieldName))
                item.oncePerField = m_spec.noteKey;
    ApplyGridColumns(cxGDBTV_M, build);
    // The settings are needed only while the columns are built; StartGridAndLoad loads them afresh
    // each time.
    m_gridCfg.close();
}

// Second stage of a load, and the whole of a refresh. busyOn collects what the widgets say into
// the request, the worker uses only that copy and the spec, and the rows come back through
// Synchronize. The shared pointer keeps the request alive for as long as one of the steps still
// holds it.
void ReportWindow::StartReportLoad()
{
    auto request = std::make_shared<ReportRequest>();
    WorkerPlan plan;
    plan.busyOn = [this, request] {
        ShowReportBusy(true, session().WaitTextLoad, 0);
        if (m_spec.summary) {
            // Sets the texts joined in the next two statements, so it must run before them;
            // otherwise the request would carry the grouping of the previous load.
            ApplyReportGrouping();
            request->condition2 = ReportYearMonthSelect + ReportGroupExpr;
            request->condition3 = ReportYearMonthGroup + ReportGroupExpr;
            // by_date exists in the result only when the box is ticked, so only then may the sort
            // name it. Months run from newest to oldest, names in ascending order within each.
            request->sort = CheckBox23->isChecked() ? QStringLiteral("by_date desc,by_name asc")
                                                    : QStringLiteral("by_name asc");
        } else {
            LB_Msg->setText(m_spec.radioCaptions.value(radioIndex()));
            request->sort = m_spec.detailSort;
        }
        request->condition1 = ReportCondition;
    };
    plan.work = [this, request] {
        LoadReportData(request->rows, request->condition1, request->condition2, request->condition3,
                       request->sort);
        Synchronize([this, request] {
            FDM_Master1.takeRows(std::move(request->rows));
            // The rows arrive in the order the request asked for, so a header sort made on the old
            // rows is dropped with them.
            ClearGridSort(cxGDBTV_M);
        });
    };
    plan.busyOff = [this] {
        ShowReportBusy(false, QString(), 1);
        // ShowReportBusy has already ended the update and focused the first row. Expanding the
        // groups changes which records are visible, so the focus is set once more afterwards.
        cxGDBTV_M->expandAllGroups();
        if (cxGDBTV_M->recordCount() > 0)
            FocusFirstRow(cxGDBTV_M);
    };
    RunWorker(this, std::move(plan));
}

// Runs on the worker and must not touch widgets: what depends on the window's state comes in as
// arguments, and the rest is read from the spec.
void ReportWindow::LoadReportData(MemTable &rows, const QString &condition1, const QString &condition2,
                                  const QString &condition3, const QString &sort)
{
    SrvReport(rows, NHP_Master1, 0, m_spec.reportflag, 0, QString(), QString(), condition1, condition2,
              condition3, sort);
}

// Switches the busy state on and off as a pair around each load. The text counts only when
// switching on, focusFirst only when switching off.
void ReportWindow::ShowReportBusy(bool on, const QString &text, int focusFirst)
{
    if (on) {
        cxGDBTV_M->beginUpdate();
        ShowSharedWait(text, this);
        // While disabled, the window takes no clicks, so the user cannot start a second load on
        // the same table and client from it.
        setEnabled(false);
        return;
    }
    // The test keeps beginUpdate and endUpdate balanced when the busy state is switched off
    // without having been on.
    if (cxGDBTV_M->isUpdating())
        cxGDBTV_M->endUpdate();
    HideSharedWait(this);
    setEnabled(true);
    activateWindow();
    if (focusFirst == 1 && cxGDBTV_M->recordCount() > 0)
        FocusFirstRow(cxGDBTV_M);
}

// Prepares the query parts of a summary load from the chosen type and the month box. The chosen
// expression goes into both the select and the group part, so a value in the spec's radioValues
// has to be valid in both.
void ReportWindow::ApplyReportGrouping()
{
    const int item = radioIndex();
    ReportGroupExpr = m_spec.radioValues.value(item);
    QString text = m_spec.radioCaptions.value(item);
    if (CheckBox23->isChecked()) {
        // Style 120 writes a date as yyyy-mm-dd, and nvarchar(7) keeps its first seven characters:
        // 2024-03-15 becomes 2024-03. The trailing comma lets the group expression follow
        // directly. Only the select form carries the alias, since a group by clause cannot define
        // one.
        ReportYearMonthGroup = QStringLiteral("convert(nvarchar(7),b.billdate,120),");
        ReportYearMonthSelect = QStringLiteral("convert(nvarchar(7),b.billdate,120) as by_date,");
        text += QStringLiteral("【") + CheckBox23->text() + QStringLiteral("】");
    } else {
        // Both must be emptied together: a month left in one of them would make select and group
        // by disagree.
        ReportYearMonthGroup.clear();
        ReportYearMonthSelect.clear();
    }
    LB_Msg->setText(text);
}

void ReportWindow::Refresh1Click()
{
    // Uses the condition of the last 统计 and keeps the columns as they are. Changed filter rows are
    // not picked up here.
    StartReportLoad();
}

void ReportWindow::SpeedButton2Click()
{
    if (!CheckRight(m_spec.exportRight, RefusalPath::StaffRecord))
        return;
    ExportGridToFile(this, cxGDBTV_M);
}

void ReportWindow::N5Click()
{
    // Only a true answer leads to a reload. It has to be the full load, because the rows alone
    // would come back into the old columns.
    if (OpenGridCfg(m_spec.gridName))
        StartGridAndLoad();
}

void ReportWindow::N2Click()
{
    cxGDBTV_M->collapseAllGroups();
}

void ReportWindow::N3Click()
{
    cxGDBTV_M->expandAllGroups();
}

void ReportWindow::CheckBox23Click()
{
    // The box changes the grouping and, in summary windows, the selected fields as well, so
    // columns and rows are both renewed. ReportCondition stays as it was.
    StartGridAndLoad();
}

void ReportWindow::SpeedButton1Click()
{
    if (!CheckRight(QStringLiteral("0101811"), RefusalPath::StaffRecord))
        return;
    // The menu is filled anew at each press, so styles added in the meantime appear. clear() also
    // deletes the old actions and with them their connections. If the style database cannot be
    // used or the query fails, the menu stays empty.
    PM_Print->clear();
    QSqlDatabase db = LocalDatabase::connection(session().ConDefPrintCfg);
    if (db.isValid()) {
        QSqlQuery q(db);
        if (q.exec(kStatementStylesSql)) {
            while (q.next()) {
                const int recId = q.value(0).toInt();
                QAction *a = PM_Print->addAction(q.value(1).toString());
                a->setObjectName(QStringLiteral("DefaultName_") + QString::number(recId));
                a->setData(recId);
                // The id is captured by value: the query has moved on by the time an action is
                // chosen.
                connect(a, &QAction::triggered, this, [this, recId] { PrintStatement(recId); });
            }
        }
    }
    PopupBelow(SpeedButton1, PM_Print);
}

void ReportWindow::PrintStatement(int styleId)
{
    // An empty report has nothing to state: say so rather than do nothing.
    if (FDM_Master1.rowCount() == 0) {
        ShowInfo(QStringLiteral("当前无数据！"));
        return;
    }
    // Hands over the condition text, not the rows of the grid. Because it is the text of the last
    // load, changes made in the filter rows since then do not reach the print.
    RoutePrintBill(0, 0, ReportCondition, QStringLiteral("saleid"), nullptr, 0, styleId, false, this);
}

void ReportWindow::PaintReportCell(ReportWindowLayout::Painter painter, GridCellStyle &canvas,
                                   const GridDataCell &cell)
{
    static const QColor grey(0x80, 0x80, 0x80);
    static const QColor green(0x00, 0xA6, 0x53);
    // The rules below compare this text, not a number. An empty text and "0" are separate cases:
    // an empty cell gets none of the colours set here, a zero may turn grey.
    const QString value = NumericCellText(cell.value);
    const QString &field = cell.fieldName;
    const auto boldIn = [&canvas](const QColor &text) {
        canvas.text = text;
        canvas.font.setBold(true);
    };
    switch (painter) {
    case ReportWindowLayout::Painter::ChargeDetail:
        if (field == QLatin1String("amt") && !value.isEmpty() && value != QLatin1String("0"))
            boldIn(QColor(0xFF, 0x00, 0x00));
        // Cannot meet the rule above, which leaves out "0": an amt of 25 is bold red, an amt of 0
        // is grey.
        if ((field == QLatin1String("amt") || field == QLatin1String("by_factamt") ||
             field == QLatin1String("by_d_rveamt")) &&
            value == QLatin1String("0"))
            canvas.text = grey;
        break;
    case ReportWindowLayout::Painter::SaleDetail:
        if (field == QLatin1String("profit") && !value.isEmpty() && value != QLatin1String("0")) {
            boldIn(Qt::white);
            canvas.background = green;
        }
        DrawNumericCell(canvas, cell);
        break;
    case ReportWindowLayout::Painter::SaleTotal: {
        const bool nonZero = !value.isEmpty() && value != QLatin1String("0");
        // The colours of quantity and amount come from the session; that of the profit is fixed.
        if (field == QLatin1String("by_totalqty") && nonZero)
            boldIn(session().ColorQty);
        if (field == QLatin1String("by_totalamt") && nonZero) {
            boldIn(Qt::white);
            canvas.background = session().ColorAmt;
        }
        if (field == QLatin1String("by_totalprofit") && nonZero) {
            boldIn(Qt::white);
            canvas.background = green;
        }
        // Kept static because this method runs for each painted cell.
        static const QStringList totals = {
            QStringLiteral("by_totalqty"),      QStringLiteral("by_totalmarea"),
            QStringLiteral("by_totalweight"),   QStringLiteral("by_totaltaxamt"),
            QStringLiteral("by_totalamt"),      QStringLiteral("by_totalcostamt"),
            QStringLiteral("by_totalprofit"),   QStringLiteral("by_m_t_fuserdef1"),
            QStringLiteral("by_m_t_fuserdef2"), QStringLiteral("by_m_t_fuserdef3")};
        if (value == QLatin1String("0") && totals.contains(field))
            canvas.text = grey;
        break;
    }
    case ReportWindowLayout::Painter::None:
        break;
    }
}

void ReportWindow::closeTables()
{
    FDM_Master1.close();
}

// Applies to all report windows, open ones included, until it is set again. An empty function
// brings the file dialog back.
void ReportWindow::SetStatementFileChooser(StatementFileChooser chooser)
{
    statementFileChooser() = std::move(chooser);
}

void ReportWindow::N11Click()
{
    statementCommand(0);
}

void ReportWindow::N21Click()
{
    statementCommand(1);
}

// Both workbook commands end here and differ only in kind: 0 from N11, 1 from N21. The right and
// the row count are checked before a file name is asked for, so the user is not made to choose a
// file for nothing.
void ReportWindow::statementCommand(int kind)
{
    if (!CheckRight(QStringLiteral("0101810"), RefusalPath::StaffRecord))
        return;
    if (FDM_Master1.rowCount() == 0) {
        ShowInfo(QStringLiteral("当前无数据！"));
        return;
    }
    // The time in the name keeps proposals apart: at 14:30:00 on 5 March 2024 it is
    // 对账单_20240305143000.xlsx.
    const QString proposed = QStringLiteral("对账单_") +
                             Clock::now().toString(QStringLiteral("yyyyMMddhhmmss")) +
                             QStringLiteral(".xlsx");
    const StatementFileChooser &chooser = statementFileChooser();
    const QString file = chooser ? chooser(this, proposed)
                                 : QFileDialog::getSaveFileName(this, QStringLiteral("保存文件"), proposed,
                                                                QStringLiteral("Excel文件(*.xlsx)"));
    if (file.isEmpty())
        return;
    // Set only once a file is chosen, so a cancelled dialog leaves the earlier kind. It must be
    // set before the start, since the worker is given just the window and the file name.
    StatementKind = kind;
    StartStatementExport(file);
}

void ReportWindow::StartStatementExport(const QString &fileName)
{
    StatementExportWorker::start(*this, fileName);
}

// Written to run on the worker: the progress texts and the result pass through Synchronize because
// they touch the window. The outcome is only stored in StatementMessage here, not shown.
void ReportWindow::ExportStatementWorkbook(const StatementWorkbook::Data &data, const QString &fileName)
{
    QString error;
    const bool ok = StatementWorkbook::Write(data, fileName, &error, [this](const QString &text) {
        Synchronize([this, text] { ShowSharedWait(text, this); });
    });
    Synchronize([this, ok, error] {
        // The plus binds tighter than the conditional, so the error text is added to the failure
        // message only.
        StatementMessage = ok ? QStringLiteral("导出完成！") : QStringLiteral("导出失败！") + error;
    });
}

void ReportWindow::ShowReportMessage(const QString &text)
{
    ShowInfo(text);
}
