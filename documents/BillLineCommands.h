#pragma once

#include <QKeySequence>
#include <QModelIndex>

class DataGrid;
class FreshBillLine;
class MemTable;
class QAction;
class QMenu;
class QWidget;

// The line grid commands both bill editors share. The editors check their own lock first.

// After a line was posted: the grid shows the table's rows again (all of them when a row
// came or went, else only the values); nothing while the grid is held for an update.
void ShowPostedBillLines(DataGrid *grid, const MemTable &lines);
// After a line was deleted.
void ShowBillLinesAfterDelete(DataGrid *grid);
// The grid's current line, after the operator said yes.
void DeleteCurrentBillLine(QWidget *asker, DataGrid *grid, MemTable &lines);
// Every line, after the operator said yes.
void DeleteAllBillLines(QWidget *asker, DataGrid *grid, MemTable &lines);
// The line just stored shown and made current, the grid focused on its first visible
// column; that cell, or an invalid index when no column is visible.
QModelIndex FocusNewBillLine(DataGrid *grid, const MemTable &lines);

// An item of the line menu, its shortcut working anywhere in the editor.
QAction *AddBillLineAction(QWidget *editor, QMenu *menu, const char *name, const char16_t *text,
                           const QKeySequence &keys = {});

// Drops the editor's fresh line when it is left untouched: another line made current, or
// the focus moved elsewhere in the editor (a lookup's popup window does not count).
void WatchFreshBillLine(QWidget *editor, DataGrid *grid, FreshBillLine *fresh, MemTable *lines);
