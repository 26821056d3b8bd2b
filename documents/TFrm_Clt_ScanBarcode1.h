#pragma once

#include "core/runtime/WorkerDialog.h"
#include "core/sales/GoodsPriceReader.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

#include <QPointer>
#include <QStringList>

class CurrencyEdit;
class DataGrid;
class QLabel;
class QLineEdit;
class QPushButton;

// "扫描编号条码": goods added to the delivery note being edited by scanning or typing a goods
// code or barcode. Each Enter looks the text up among the goods in use; goods already on
// the note get more quantity, others become a new line at the end, filled and priced as
// every new line is. The window stays open for the next scan.
class TFrm_Clt_ScanBarcode1 : public WorkerDialog
{
    Q_OBJECT
public:
    explicit TFrm_Clt_ScanBarcode1(QWidget *owner = nullptr);

    // Set by the opener before the window is shown.
    qint64 CompanyID = 0;
    QPointer<DataGrid> LineGrid;
    MemTable *LineTable = nullptr;

    QLabel *Label14 = nullptr;
    QLineEdit *Edit1 = nullptr; // code or barcode
    QLabel *Label1 = nullptr;
    CurrencyEdit *Edit2 = nullptr; // quantity
    QPushButton *BitBtn3 = nullptr;

    MemTable FDM_Barcode; // the goods found
    HttpClient NHP_Barcode;
    GoodsPriceReader Prices; // the price reads of the new lines

    // Enter in the code or the quantity box. While a scan's read runs, the code typed since
    // is kept and scanned in its turn when the reads before it have ended.
    void Scan();
    // On the worker: empty when the goods were found, else the message.
    QString LookupGoodsByCode(const QString &text);
    void AddScannedGoods();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startScan(const QString &text);
    // The last step of a scan: its goods added or its message shown, then the next scan kept.
    void finishScan(const QString &message);
    void showScanBusy(bool on);

    bool m_scanRunning = false;
    // The code box holds the text of a scan, running or kept, that nobody has edited since:
    // the next key typed during a read starts a new code.
    bool m_boxHoldsScan = false;
    QStringList m_keptScans;
};
