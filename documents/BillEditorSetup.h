#pragma once

#include "core/grid/BuildGridColumns.h"
#include "platform/data/MemTable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

class ActivityIndicator;
class DataGrid;
class HttpClient;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QObject;
class QWidget;
struct GridCellStyle;
struct GridDataCell;
class TFrm_AA_OneQuery;
class TFrm_AA_TwoQuery;

// What both bill editors set up alike when they are made.

// The one-level and two-level lookup panels (PL_OneQuery, PL_TwoQuery), hidden until a box
// or a popup column drops them down.
void BuildBillLookupPanels(QWidget *editor, QWidget *&onePanel, TFrm_AA_OneQuery *&oneQuery,
                           QWidget *&twoPanel, TFrm_AA_TwoQuery *&twoQuery);

// Reads the editor's label captions (set setName) into labels in a worker, with the
// indicator turning, and puts them on the labels of the panels named.
void StartBillLabelWorker(QWidget *editor, ActivityIndicator *indicator, MemTable &labels, HttpClient &client,
                          const QString &setName, std::initializer_list<const char *> panels);

// The editor's clients with the usual time-outs; the line reader waits longer for its reply.
void SetupBillClients(std::initializer_list<HttpClient *> clients, HttpClient &lines);

// The line grid: the shared styles, row numbers, the cell colours, the lines and the footer.
void SetupBillLineGrid(DataGrid *grid, MemTable *lines,
                       const std::function<void(GridCellStyle &, const GridDataCell &)> &draw);

// Date and number as the account settings allow: without editbilldate the picker is off and
// its caption grey, without editbillcode the number is read-only and grey with its caption.
void ApplyBillDateCodeSettings(QLabel *dateLabel, QDateEdit *date, QLabel *codeLabel, QLineEdit *code);

// The busy step of the lines: on, the grid frozen under the shared wait window; off, the
// grid shown again and the editor enabled and focused.
void ShowBillLinesBusy(QWidget *editor, DataGrid *grid, bool on, const QString &text);

// Every column of the line grid read-only: the grid of a bill that cannot be saved.
void LockBillLineColumns(DataGrid *grid);

// What the lines worker reads for the grid before its one UI step: the column settings and
// the remark lists of the header (typeflag 0) and of the lines (1).
struct BillLineSetup
{
    MemTable settings;
    QStringList headerRemarks;
    QStringList lineRemarks;
};
// Worker thread: reads them for the settings' grid name.
void ReadBillLineSetup(BillLineSetup &setup, HttpClient &gridCfg, HttpClient &defaults,
                       const QString &gridName);
// UI step: the grid built from the settings (through the editor's own settings table, closed
// after), the header's remark list filled, its typed text kept.
void ApplyBillLineSetup(BillLineSetup &setup, MemTable &gridCfg, DataGrid *grid, const QString &windowClass,
                        QComboBox *remark, const GridPopupBinder &bindPopup = {});

// The save on a worker: busy(true), post, busy(false); then in a UI step a reply that is
// neither empty nor "no" is shown, otherwise saved runs. Nothing runs once the editor is gone.
void RunBillSave(QWidget *editor, std::function<void(bool on)> busy, std::function<QString()> post,
                 std::function<void()> saved);

// The field of the Enter walk a watched object stands for (a box's text field stands for
// its box), searched up to the editor; null when it is none of the walk's nor an extra.
QWidget *BillEnterField(QObject *watched, const QWidget *editor, const QList<QWidget *> &walk,
                        const QList<QWidget *> &extra = {});
// The focus to the field after `from` in the walk; nothing after the last.
void FocusNextBillField(const QList<QWidget *> &walk, QWidget *from);
