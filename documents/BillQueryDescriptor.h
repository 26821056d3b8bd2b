#pragma once

#include "core/lookup/FilterPresets.h"

#include <QList>
#include <QPair>
#include <QSize>
#include <QString>

#include <functional>
#include <initializer_list>

class BillQueryWindow;
struct GridCellStyle;
struct GridDataCell;

// One item of a bill query's search box: its caption and the pieces of its condition, each
// prefix + the typed text (quotes doubled) + suffix, joined in order. An item without
// pieces is "显示全部".
struct BillQuerySearchItem
{
    QString caption;
    QList<QPair<QString, QString>> pieces;

    // Descriptors list their items as literals.
    static BillQuerySearchItem make(const char16_t *caption,
                                    std::initializer_list<QPair<const char16_t *, const char16_t *>> pieces)
    {
        BillQuerySearchItem item{QString::fromUtf16(caption), {}};
        for (const auto &p : pieces)
            item.pieces.append({QString::fromUtf16(p.first), QString::fromUtf16(p.second)});
        return item;
    }

    // The items both bill queries begin with: fuzzy, number, date, operator and customer;
    // billWord names the bill in their captions ("送货", "收款").
    static QList<BillQuerySearchItem> common(const QString &billWord)
    {
        // " a.field like '%" + the text + after; open puts a bracket before the field.
        const auto like = [](const char *field, const char *after = "%'", bool open = false) {
            return QPair<QString, QString>(QLatin1String(open ? " (a." : " a.") + QLatin1String(field) +
                                               QLatin1String(" like '%"),
                                           QLatin1String(after));
        };
        return {
            {QStringLiteral("模糊查询"),
             {like("billcode", "%' or", true), like("billdate", "%' or"), like("by_companyname", "%' or"),
              like("linkman", "%' or"), like("phone", "%' or"), like("adr", "%' or"),
              like("m_remark", "%')")}},
            {QStringLiteral("按") + billWord + QStringLiteral("单号查询"), {like("billcode")}},
            {QStringLiteral("按") + billWord + QStringLiteral("日期查询"), {like("billdate")}},
            {QStringLiteral("按开单人查询"), {like("op_name")}},
            {QStringLiteral("按客户查询"),
             {like("by_companyname", "%' or", true), like("linkman", "%' or"), like("phone", "%' or"),
              like("adr", "%')")}},
        };
    }
};

// What makes one bill query out of BillQueryWindow: the bill's view and key, its lines, the
// search items and presets, the rights of its commands, the billflag of its bill
// operations, which commands it has, and the hooks for what differs between the kinds of
// bill (the editor that opens a bill, copying, cell colours, commands of the line grid).
struct BillQueryDescriptor
{
    // The window
    QString windowClass; // object name and WindowGridOptions name: "TFrm_SS_SaleQuery1"
    QString caption;     // "送货查询": tab caption and export file names
    QString lineTab;     // "送货明细"
    QSize designSize{996, 529};

    // Reads
    QString view;     // "v_ss_sale a": the list read and the row re-read
    QString keyField; // "saleid"
    QString sort;     // "saleid desc"
    QString lineView; // "ss_saledetail a"
    QString lineSort; // "tablecode asc"
    FilterPresetTree presets;
    QList<BillQuerySearchItem> searchItems;

    // Bill operations (AA_YesNoDelBill/) and the operation log
    int billFlag = 0;        // audit, undo audit, delete
    int voidBillFlag = -100; // void, undo void
    int logFlag = 2;         // ShowOpLog
    QString auditRight;      // "0101506"
    QString unauditRight;
    QString voidRight;
    QString unvoidRight;
    QString deleteRight;
    QString printRight; // 打印 and 导出打印图片

    // Which commands the window has
    bool hasVoid = true;        // 作废 and 反作废 in the list menu
    bool hasCopy = true;        // 复制单据
    bool hasPrintImages = true; // 导出打印图片
    QString printMenuSql;       // the print styles of "打印" (PrintCfgTable's query texts)

    // Hooks
    // 修改单据 (and a double click on the list) of the current bill: true when the bill was
    // saved, so that its row and lines are read again.
    std::function<bool(BillQueryWindow &window, int billId)> editBill;
    // 复制单据 of the current bill, when hasCopy.
    std::function<void(BillQueryWindow &window, int billId)> copyBill;
    // The row re-read after an edit or a bill operation (worker thread).
    std::function<void(BillQueryWindow &window, qint64 billId, const QString &fields)> reloadRow;
    // Cell painters of the list and line grids (empty: DrawNumericCell).
    std::function<void(GridCellStyle &canvas, const GridDataCell &cell)> listCellDraw;
    std::function<void(GridCellStyle &canvas, const GridDataCell &cell)> lineCellDraw;
    // Commands of the line grid's menu, before its "表格列配置", and a double click on a line.
    struct LineCommand
    {
        QString objectName; // "N2"
        QString caption;    // "查看送货单"
        std::function<void(BillQueryWindow &window)> run;
    };
    QList<LineCommand> lineCommands;
    std::function<void(BillQueryWindow &window)> lineDoubleClick;

    // What both queries fill alike: the window, the list read of v_ss_<bill> a by <bill>id
    // (newest first) and the rights module's audit (06), undo (07), delete (05) and print (11)
    // codes; bill is "sale" or "charge", rightModule "01015" or "01017".
    static BillQueryDescriptor make(const QString &windowClass, const QString &caption,
                                    const QString &lineTab, QSize designSize, const QString &bill,
                                    const QString &rightModule);
};

// The cell colours both lists share: the actual amount white on the amount colour, the
// state of a bill to audit in pink, a voided bill's row on the button colour. text is the
// cell's text as NumericCellText gives it.
void DrawBillQueryListCell(GridCellStyle &canvas, const GridDataCell &cell, const QString &text);
