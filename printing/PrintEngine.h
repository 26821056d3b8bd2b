#pragma once

#include <QList>
#include <QString>

class MemTable;
class QAbstractItemView;
class QWidget;

// The print engine: a print style names a template under Print/; the bill's print datasets
// come from the server (PR_Print/) into the data module's FDM_Print1 .. FDM_Print5, which the
// template reads as frxDBDataset1 .. frxDBDataset5, and the report is designed, previewed,
// printed or only loaded. Works on the data module's shared print objects: one print at a
// time (TClt_DM1::tryBeginPrintUse), a second one is refused with PrintBusyText.

// "打印任务正在进行中，请稍后再试！"
extern const QString PrintBusyText;
// The message when the print data cannot be read; the reason follows it.
extern const QString PrintDataFailedText;
// The wait text of the merged print.
extern const QString PrintLoadingText;

// Fetches print dataset `index` of the bill PrintBillID into the target: the style's family
// travels as flag, its bill kind as flag1, the index as flag2. The target is closed first
// and stays closed when the payload is empty. False with the reason when the request failed
// (no connection, a refusal in msg, a reply of another shape or a payload that is not
// well formed).
bool FetchPrintData(MemTable &target, int family, int kind, int index, const QString &condition,
                    QString *error = nullptr);

// The number of print datasets a style of `qty` reads: 1 to 5.
int PrintDatasetCount(int qty);

// Prints one bill with a style. designFlag non-zero opens the designer on the template
// (bill id 0 is sent); otherwise the Title memo gets the account-set or company name followed
// by the style's heading, the bill's row of `list` (located by keyField) counts one print
// more when bumpFlag is 1, and unless noOutput the report is prepared and previewed
// (printpreview) or printed without a dialog. When the print data cannot be read nothing
// is printed, the operator is told (unless noOutput) and the error log gets a line. True
// when the bill was designed, shown, printed or, with noOutput, loaded.
bool PrintBill(int designFlag, int billId, const QString &condition, const QString &keyField, MemTable *list,
               int bumpFlag, int styleId, bool noOutput, QWidget *parent = nullptr);

// Prepares the bills (ids in the order the view lists its selected rows) from the last to
// the first into one report, each bill's pages after those of the bills before, and counts
// one print more for each in `list`. Nothing is shown or printed; the caller shows, prints or
// exports the prepared pages. With no id nothing is prepared and no request is sent. False
// with the reason when a bill's print data could not be read: the report then holds no
// pages and no print is counted.
bool PrintSelectedBills(const QList<int> &billIds, MemTable *list, const QString &keyField, int styleId,
                        QString *error = nullptr);
// The same over the rows selected in a list view whose rows are the list's rows.
bool PrintSelectedBills(QAbstractItemView *view, MemTable *list, const QString &keyField, int styleId,
                        QString *error = nullptr);
// The key values of the view's selected rows, in the order the view lists them. UI thread.
QList<int> SelectedBillIds(const QAbstractItemView *view, const MemTable &list, const QString &keyField);

// The prepared pages previewed (printpreview) or printed once without a dialog. UI thread.
void ShowOrPrintPrepared(QWidget *parent = nullptr);

// The merged print of a query window: on a worker under the wait text "正在加载打印报表，
// 请稍候......" with the window disabled, then ShowOrPrintPrepared on the UI thread; a
// failure is shown instead.
void StartPrintSelectedBills(QWidget *caller, QAbstractItemView *view, MemTable *list,
                             const QString &keyField, int styleId);

// Raises printqty of the list's row whose keyField equals billId by one (empty counts as 0)
// and makes it the current row; a list without the row or without printqty stays as it is.
void BumpPrintQty(MemTable &list, const QString &keyField, int billId);
