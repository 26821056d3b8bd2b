#pragma once

#include "core/runtime/WorkerDialog.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

#include <QPointer>

class DataGrid;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;

// "产品历史价格": the lines of earlier delivery notes that carry the goods of the editor's
// current line, newest note first: those of the note's customer, or of every customer.
// A read-only look-up from the editor's line menu; it hands nothing back.
class TFrm_Clt_HistoryPrice1 : public WorkerDialog
{
    Q_OBJECT
    Q_PROPERTY(int CompanyID MEMBER CompanyID)
    Q_PROPERTY(QString GoodsCode MEMBER GoodsCode)
    Q_PROPERTY(QObject *LineGrid READ lineGrid WRITE setLineGrid)
public:
    explicit TFrm_Clt_HistoryPrice1(QWidget *owner = nullptr);
    ~TFrm_Clt_HistoryPrice1() override;

    // Set by the opener: the note's customer (0 none picked), the current line's goods code,
    // and the editor's line grid, whose current row names the goods in the heading.
    int CompanyID = 0;
    QString GoodsCode;
    QObject *lineGrid() const;
    void setLineGrid(QObject *grid);

    QCheckBox *CheckBox1 = nullptr; // 显示全部客户
    QLabel *LB_Msg = nullptr;
    QPushButton *SpeedButton2 = nullptr; // 导出
    QPushButton *SpBtClose = nullptr;    // 退出
    DataGrid *cxGDBTV_M = nullptr;
    QMenu *AutoResfreshPop1 = nullptr;
    QAction *Refresh1 = nullptr;
    QAction *N5 = nullptr;

    MemTable FDM_Master1;
    HttpClient NHP_Master1;

    bool loaded() const { return m_loaded; }
    QString QueryCondition() const { return m_condition; }

    // The condition of the report: all customers' lines of the goods, or one customer's.
    static QString HistoryCondition(const QString &base, bool allCustomers, int companyId,
                                    const QString &goodsCode);

    void FormShow();
    void CheckBox1Click();
    void N5Click();
    void StartGridCfg();
    void StartQuery();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showBusy(bool on, const QString &text, bool firstRow);

    QPointer<DataGrid> m_lineGrid;
    QString m_base = QStringLiteral(" 1=1");
    QString m_condition;
    QString m_gridName = QStringLiteral("历史价格主项");
    bool m_loaded = false;
    bool m_shown = false;
};
