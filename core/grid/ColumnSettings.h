#pragma once

#include <QString>

class HttpClient;
class MemTable;
class QWidget;

// Column settings of the configurable grids and the label captions that follow them: the
// operator's rows of aa_stafflvcfg on the server when he has any for a grid name, else the
// default rows of s_gridcfg in the local cltgridcfg.mdb.
//
// The shared working tables (FDM_GridCfg, FDM_LabelCfg) and their clients belong to the
// data module, which hands them over here when it is created; the forms without a table
// argument work on those. A load and the UI step that reads its rows belong to one worker
// run: the tables are shared and have no lock.

// Load status texts.
inline const QString GridCfgCustomStatus = QStringLiteral("自定义配置");
inline const QString GridCfgDefaultStatus = QStringLiteral("默认配置");

// The tables and clients of the parameterless forms; null until the data module is made.
void SetColumnSettingsTables(MemTable *gridCfg, HttpClient *gridClient, MemTable *labelCfg,
                             HttpClient *labelClient);
MemTable *ColumnSettingsGridTable();
MemTable *ColumnSettingsLabelTable();

// Fills the table with the operator's rows of the grid (OpID), shown rows only by m_colno
// when shownOnly, else shown rows first, each group by m_colno. Without server rows (none,
// or the read failed) the local defaults are loaded and the status is "默认配置", else
// "自定义配置". Worker thread.
QString LoadGridColumns(MemTable &table, HttpClient &client, const QString &gridName, bool shownOnly);
QString LoadGridColumns(const QString &gridName, bool shownOnly);

// Fills the table from s_gridcfg on this thread's connection to ConDefGridCfg; Access's
// yes (-1) sorts before no (0), so shownOnly false lists the shown rows first. Any failure
// leaves the table closed and empty.
void LoadDefaultGridColumns(MemTable &table, const QString &gridName, bool shownOnly);
void LoadDefaultGridColumns(const QString &gridName, bool shownOnly);

// Label captions of a label set: the operator's shown rows by m_colno, else all local rows
// of the set (shown or not). Worker thread.
void LoadLabelCaptions(MemTable &table, HttpClient &client, const QString &setName);
void LoadLabelCaptions(const QString &setName);
void LoadDefaultLabelCaptions(MemTable &table, const QString &setName);
void LoadDefaultLabelCaptions(const QString &setName);

// The new caption of a label: m_colcaption + "：" of the first row whose d_colcaption + "："
// is the caption exactly, else "".
QString CustomLabelCaption(const MemTable &labels, const QString &caption);
QString CustomLabelCaption(const QString &caption);

// Renames the labels inside a container, recursively in child order: every plain QLabel
// not hidden, other than LB_UpdateLog, LB_GoodsItem, LB_BillTitle, LB_RightMsg and names
// containing LB_FixedFlag, gets CustomLabelCaption of its text (empty when no row
// matches) and a font of 9 points up to 5 characters, 7 at 6 and 6 from 7 on. UI thread.
void ApplyLabelCaptions(const MemTable &labels, QWidget *container);
void ApplyLabelCaptions(QWidget *container);

// Ticks (true) or clears (false) every enabled plain QCheckBox that is a direct child of the
// panel; boxes further down, disabled boxes and kinds built on QCheckBox are left alone.
// UI thread.
void CheckAllBoxes(QWidget *panel, bool state);

// The field list a grid builder requests: the key fields, then for each settings row from
// the first "," + s_truecolname and, when s_bycolname is not empty, "," + s_bycolname.
QString GridFieldList(const MemTable &settings, const QString &keyFields);
