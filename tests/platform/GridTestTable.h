/*
 * Gives grid tests a small, fixed table and the grid columns to show it with. FillGridTestTable
 * installs the number formatter, defines the fields, loads five rows and opens the table;
 * GridTestColumns describes six of its seven fields, leaving out "checked". The two are tied by
 * field name, so a field renamed in one must be renamed in the other.
 */
#pragma once

#include "core/numbers/NumberText.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridNumberText.h"

#include <QDate>

// The delivery-note rows the grid tests show: five notes of three customers.
inline void FillGridTestTable(MemTable &t)
{
    // The program's number texts, as the client hands them to the grids.
    GridNumberText::setFormatter(&NumberText::format);
    // The setters below address fields by their position in this list, so a field added in the
    // middle shifts their numbers.
    t.setColumns({MemColumn::make(QStringLiteral("billcode"), FieldDataType::WideString, 20),
                  MemColumn::make(QStringLiteral("companyname"), FieldDataType::WideString, 50),
                  MemColumn::make(QStringLiteral("qty"), FieldDataType::Double),
                  MemColumn::make(QStringLiteral("amt"), FieldDataType::Currency),
                  MemColumn::make(QStringLiteral("billdate"), FieldDataType::Date),
                  MemColumn::make(QStringLiteral("billstate"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("checked"), FieldDataType::Boolean)});
    struct Row
    {
        const char *code;
        const char *company;
        double qty;
        double amt;
        int day; // 0: no date
        int state;
    };
    const Row rows[] = {
        {"SH001", "甲公司", 5, 12.5, 1, 0},  {"SH002", "乙公司", 0, 1234.5, 2, 1},
        {"SH003", "甲公司", 2.5, 0.1, 3, 2}, {"SH004", "丙,公司", 10, 100, 4, 1},
        {"SH005", "乙公司", 1, 3, 0, 0},
    };
    for (const Row &r : rows) {
        t.addLoadedRow();
        t.setLoadedText(0, QString::fromUtf8(r.code));
        t.setLoadedText(1, QString::fromUtf8(r.company));
        t.setLoadedFloat(2, r.qty);
        t.setLoadedFloat(3, r.amt);
        // Dates are loaded as Julian day numbers: day 1 is 2023-08-01, or 2460158. Day 0 marks the
        // one row without a date, SH005.
        if (r.day > 0)
            t.setLoadedInt(4, QDate(2023, 8, r.day).toJulianDay());
        else
            t.setLoadedNull(4);
        t.setLoadedInt(5, r.state);
        t.setLoadedInt(6, 0);
    }
    t.open();
}

// The two amount columns differ on purpose in how they are formatted: qty by a count of decimals,
// amt by a format pattern.
inline QVector<GridColumn> GridTestColumns()
{
    GridColumn qty =
        GridColumn::make(QStringLiteral("qty"), QStringLiteral("数量"), 60, GridEditorKind::Currency);
    qty.decimalPlaces = 2;
    GridColumn amt =
        GridColumn::make(QStringLiteral("amt"), QStringLiteral("金额"), 90, GridEditorKind::Currency);
    amt.displayFormat = QStringLiteral("#,##0.00");
    GridColumn state =
        GridColumn::make(QStringLiteral("billstate"), QStringLiteral("状态"), 70, GridEditorKind::ImageCombo);
    // The leading numbers are the billstate values that the rows hold, 0 to 2; a new state in the
    // rows needs an entry here.
    state.imageItems = {{0, QStringLiteral("待审核"), {}},
                        {1, QStringLiteral("已审核"), {}},
                        {2, QStringLiteral("已作废"), {}}};
    return {GridColumn::make(QStringLiteral("billcode"), QStringLiteral("单号"), 80),
            GridColumn::make(QStringLiteral("companyname"), QStringLiteral("客户名称"), 120),
            qty,
            amt,
            GridColumn::make(QStringLiteral("billdate"), QStringLiteral("日期"), 90, GridEditorKind::Date),
            state};
}
