#pragma once

#include <QDate>
#include <QString>
#include <QVector>

// The filter rows of the statistics windows and the condition text they make. The sales
// windows (delivery notes b with their lines a) and the receipt windows (receipts b) each
// have one table of rows, in panel order, which is also the order of the fragments.
class ReportConditions
{
public:
    enum class Kind
    {
        DateRange, // two pickers, always added when ticked
        Contains,  // a text edit: like '%text%'
        Equals,    // a lookup box: ='text'
        BillState, // the bill-state list
    };
    // The lookup panel a box drops down.
    enum class Lookup
    {
        None,
        One,
        Two,
    };

    struct Row
    {
        int tab = 0;       // 0 统计条件1, 1 统计条件2, 2 统计条件3
        QString caption;   // "送货日期："
        QString checkBox;  // "CheckBox1"
        QString control;   // the edit, box or list; the from picker of a date range
        QString toControl; // the to picker of a date range
        Kind kind = Kind::Contains;
        QString column;         // "b.billdate"
        bool wholeDays = false; // a date-time column: the to day counts whole
        int maxLength = 0;      // of an edit; 0 for no limit
        // Lookup boxes: the panel and what it lists.
        Lookup lookup = Lookup::None;
        QString table;
        QString key;
        QString fields;
        QString extraCondition;
    };

    // What a row holds when "统计" is pressed.
    struct Value
    {
        bool checked = false;
        QDate from;
        QDate to;
        QString text;
        int billState = 0; // item index of Box_BillState
    };

    static const QVector<Row> &Rows(bool sales);
    // The items of Box_BillState: 全部, 待审核, 已审核 and, in the sales windows, 已作废.
    static QStringList BillStateItems(bool sales);

    // The condition of the first load: the month of `today` up to today, audited bills.
    static QString Opening(const QDate &today);
    // "1=1" followed by the fragments of the ticked rows; values pairs with Rows(sales).
    static QString Build(bool sales, const QVector<Value> &values);
    // One row's fragment ("" when it adds nothing).
    static QString Fragment(const Row &row, const Value &value);
};
