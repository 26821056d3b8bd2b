#pragma once

#include "core/frames/TabbedListWindow.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"
#include "reports/ReportConditions.h"
#include "reports/ReportWindowLayout.h"
#include "reports/StatementWorkbook.h"

#include <QDate>
#include <QHash>

#include <functional>

class ActivityIndicator;
class DataGrid;
class PopupEdit;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class TFrm_AA_OneQuery;
class TFrm_AA_TwoQuery;
struct GridCellStyle;
struct GridDataCell;

// The design the four statistics windows share: the filter panel on the left (its rows from
// ReportConditions), the report grid on the right built from the operator's column settings,
// the report read through RE_Report/ on a worker, grouping, summaries, export and, in the
// sales detail window, statement printing. A tabbed child of the main window.
class ReportWindow : public TabbedListWindow
{
    Q_OBJECT
public:
    ReportWindow(const ReportWindowLayout &spec, QWidget *owner);
    ~ReportWindow() override;

    const ReportWindowLayout &spec() const { return m_spec; }

    QString ReportCondition;
    QString ReportGroupExpr;
    QString ReportYearMonthGroup;
    QString ReportYearMonthSelect;

    MemTable FDM_Master1;
    HttpClient NHP_Master1;

    // Filter panel
    QTabWidget *PageControl1 = nullptr;
    QWidget *GridPanel1 = nullptr;
    QWidget *GridPanel2 = nullptr;
    QWidget *GridPanel3 = nullptr; // sales windows only
    ActivityIndicator *AID_Label = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QPushButton *SpeedButton26 = nullptr; // 全勾
    QPushButton *SpeedButton27 = nullptr; // 全清
    QPushButton *SpeedButton3 = nullptr;  // 统计
    QWidget *PL_OneQuery = nullptr;
    QWidget *PL_TwoQuery = nullptr;
    TFrm_AA_OneQuery *Frm_AA_OneQuery1 = nullptr;
    TFrm_AA_TwoQuery *Frm_AA_TwoQuery1 = nullptr;

    // Top bar and grid
    QCheckBox *CheckBox23 = nullptr;
    QLabel *LB_Msg = nullptr;
    QPushButton *SpeedButton1 = nullptr; // 打印 (sales detail)
    QPushButton *SpeedButton2 = nullptr; // 导出
    QPushButton *SpBtClose = nullptr;    // 退出
    DataGrid *cxGDBTV_M = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Refresh1 = nullptr; // 刷新
    QAction *N2 = nullptr;       // 收拢
    QAction *N3 = nullptr;       // 展开
    QAction *N5 = nullptr;       // 表格列配置
    QAction *N11 = nullptr;      // 定制导出1 (sales detail; hidden unless config.ini allows it)
    QAction *N21 = nullptr;      // 定制导出2
    QMenu *PM_Print = nullptr;

    // The filter controls by object name.
    QCheckBox *checkBox(const QString &name) const;
    QWidget *control(const QString &name) const;
    QDateEdit *picker(const QString &name) const;
    QLineEdit *edit(const QString &name) const;
    PopupEdit *lookupBox(const QString &name) const;
    QComboBox *Box_BillState = nullptr;

    int radioIndex() const;
    void setRadioIndex(int index);
    // What the rows hold now, in the order of ReportConditions::Rows.
    QVector<ReportConditions::Value> filterValues() const;

    void FormShow() override;
    void SpeedButton3Click();
    void SpeedButton26Click();
    void SpeedButton27Click();
    void LoadConditionLabels();
    void ShowLabelBusy(bool on);
    void ApplyConditionLabels();

    void StartGridAndLoad();
    void StartReportLoad();
    // Worker thread: the report request of this window's report into rows.
    void LoadReportData(MemTable &rows, const QString &condition1, const QString &condition2,
                        const QString &condition3, const QString &sort);
    void ShowReportBusy(bool on, const QString &text, int focusFirst);
    void ApplyReportGrouping();
    void BuildReportGrid();
    void Refresh1Click();
    void SpeedButton2Click();
    void N5Click();
    void N2Click();
    void N3Click();
    void CheckBox23Click();

    void SpeedButton1Click();
    void PrintStatement(int styleId);

    // The statement workbook: 0 定制导出1, 1 定制导出2.
    int StatementKind = 0;
    QString StatementMessage;
    void N11Click();
    void N21Click();
    void StartStatementExport(const QString &fileName);
    // Worker thread: writes the workbook of the rows read at busy-on, with the progress texts
    // in the wait window, and sets StatementMessage.
    void ExportStatementWorkbook(const StatementWorkbook::Data &data, const QString &fileName);
    void ShowReportMessage(const QString &text);
    // The save dialog of the workbook; tests put in their own (empty: the dialog).
    using StatementFileChooser = std::function<QString(QWidget *parent, const QString &proposedName)>;
    static void SetStatementFileChooser(StatementFileChooser chooser);

    // The cell painter of a window kind, before the grid draws the cell.
    static void PaintReportCell(ReportWindowLayout::Painter painter, GridCellStyle &canvas,
                                const GridDataCell &cell);

protected:
    void closeTables() override;

private:
    // The statement export reads the filter's date span as the report last applied it.
    friend class StatementExportWorker;

    QWidget *buildFilterPanel();
    QWidget *buildReportPanel();
    void buildLookups();
    void bindLookup(const ReportConditions::Row &row, PopupEdit *box);
    void statementCommand(int kind);

    const ReportWindowLayout &m_spec;
    // The date span of the report's filter as it was last applied; null when its date row
    // was not ticked.
    QDate m_periodFrom;
    QDate m_periodTo;
    QButtonGroup *m_radios = nullptr;
    QHash<QString, QWidget *> m_controls;
    // The window's own settings tables: two windows opening together do not share one.
    MemTable m_gridCfg;
    HttpClient m_gridCfgClient;
    MemTable m_labelCfg;
    HttpClient m_labelClient;
};
