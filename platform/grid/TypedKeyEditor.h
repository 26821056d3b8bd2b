#pragma once

class QAbstractItemView;
class QKeyEvent;
class QWidget;

// A key typed on a focused editable cell opens the cell's editor with the typed text in
// place of the cell's value, as in a spreadsheet: the editor's text is selected before the
// key reaches it, so "4" on a price of 0.0000000000 gives 4, not 0.00000000004. Called from
// a view's own key handling.
class TypedKeyEditor
{
public:
    // Opens the current cell's editor for the typed key and hands the key to it; false
    // (nothing done) when the view is `editing` already, the key types no text, the view
    // does not edit on any key, or the cell is not editable.
    static bool start(QAbstractItemView *view, QKeyEvent *event, bool editing);

    // Selects the whole text of a cell editor (its line edit, combo box text or spin box),
    // so that the next key typed replaces it; the widget that takes the keys.
    static QWidget *selectText(QWidget *editor);
};
