/*
 * Holds the filter rows of both kinds of statistics window as data and turns their values into the
 * condition text of a load. Small builders fill one row each; salesRows and chargeRows string them
 * together and share the rows both kinds have. Build walks rows and values by index, so the values
 * must be gathered in table order. Each fragment starts with " and ", which lets it follow "1=1"
 * or another fragment. The window finds its widgets by the names in the rows, so a name must stay
 * unique within one table.
 */
#include "reports/ReportConditions.h"

#include "core/session/SharedUtils.h"

#include <QStringList>

namespace {
const QString kReportConditionStaffFields = QStringLiteral("staffid,tablecode,name,namecode,by_department");

// Zero-padded day text: 5 March 2024 gives 2024-03-05. An invalid date gives an empty text.
QString reportConditionDay(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

using RowKind = ReportConditions::Kind;
using RowLookup = ReportConditions::Lookup;
using FilterRow = ReportConditions::Row;

// One box ticks both pickers. wholeDays belongs to columns that also hold a time, where the last
// day must count to its end.
FilterRow dateRow(int tab, const char16_t *caption, const char *box, const char *from, const char *to,
                  const char *column, bool wholeDays)
{
    FilterRow r;
    r.tab = tab;
    r.caption = QString::fromUtf16(caption);
    r.checkBox = QLatin1String(box);
    r.control = QLatin1String(from);
    r.toControl = QLatin1String(to);
    r.kind = RowKind::DateRange;
    r.column = QLatin1String(column);
    r.wholeDays = wholeDays;
    return r;
}

FilterRow textRow(int tab, const char16_t *caption, const char *box, const char *edit, const char *column,
                  int maxLength = 0)
{
    FilterRow r;
    r.tab = tab;
    r.caption = QString::fromUtf16(caption);
    r.checkBox = QLatin1String(box);
    r.control = QLatin1String(edit);
    r.kind = RowKind::Contains;
    r.column = QLatin1String(column);
    r.maxLength = maxLength;
    return r;
}

// The filter compares the box's text, so column is a name column such as b.by_companyname; table,
// key, fields and extra only tell the panel what to list.
FilterRow lookupRow(int tab, const char16_t *caption, const char *box, const char *edit, const char *column,
                    RowLookup lookup, const char *table, const char *key,
                    const QString &fields = QStringLiteral("*"), const QString &extra = {})
{
    FilterRow r;
    r.tab = tab;
    r.caption = QString::fromUtf16(caption);
    r.checkBox = QLatin1String(box);
    r.control = QLatin1String(edit);
    r.kind = RowKind::Equals;
    r.column = QLatin1String(column);
    r.lookup = lookup;
    r.table = QLatin1String(table);
    r.key = QLatin1String(key);
    r.fields = fields;
    r.extraCondition = extra;
    return r;
}

FilterRow staffRow(int tab, const char16_t *caption, const char *box, const char *edit, const char *column,
                   const QString &extra)
{
    return lookupRow(tab, caption, box, edit, column, RowLookup::Two, "v_aa_stafflist", "staffid",
                     kReportConditionStaffFields, extra);
}

FilterRow stateRow()
{
    FilterRow r;
    r.tab = 0;
    r.caption = QStringLiteral("单据状态：");
    r.checkBox = QStringLiteral("CheckBox7");
    r.control = QStringLiteral("Box_BillState");
    r.kind = RowKind::BillState;
    r.column = QStringLiteral("b.billstate");
    return r;
}

// The rows both kinds of window have.
FilterRow auditRow()
{
    return dateRow(0, u"审核时间：", "CheckBox2", "DateTimePicker3", "DateTimePicker4", "b.emp_date", true);
}

FilterRow writerRow()
{
    return staffRow(0, u"开单人：", "CheckBox5", "Box_KDR", "b.op_name",
                    QStringLiteral("(loginflag_p=1 or loginflag_m=1) "));
}

FilterRow companyRow()
{
    return lookupRow(0, u"客户名称：", "CheckBox6", "Box_Company", "b.by_companyname", RowLookup::Two,
                     "aa_company", "companyid");
}

FilterRow linkmanRow()
{
    return textRow(1, u"联系人：", "CheckBox8", "Edit5", "b.linkman");
}

FilterRow phoneRow()
{
    return textRow(1, u"联系电话：", "CheckBox15", "Edit3", "b.phone");
}

FilterRow addressRow()
{
    return textRow(1, u"地址：", "CheckBox9", "Edit4", "b.adr");
}

FilterRow salesmanRow()
{
    return staffRow(1, u"业务员：", "CheckBox11", "Box_YWY", "b.ywy_name", QStringLiteral("ywy_flag=1"));
}

FilterRow departmentRow()
{
    return lookupRow(1, u"业务部门：", "CheckBox12", "Box_Department", "b.department_name", RowLookup::One,
                     "aa_department", "departmentid");
}

FilterRow chargeTypeRow()
{
    return lookupRow(1, u"收款方式：", "CheckBox13", "Box_SKFS", "b.skfs_name", RowLookup::One,
                     "aa_chargetype", "chargetypeid");
}

FilterRow remarkRow()
{
    return textRow(1, u"备注：", "CheckBox14", "Edit1", "b.m_remark", 100);
}

// The order fixes the place of a row in its tab, the order of the fragments and the pairing with
// the values. The window takes the statement's period from the first date row, so 送货日期 must stay
// ahead of the other ranges. Columns with a. belong to the lines, those with b. to the note's
// header.
QVector<FilterRow> salesRows()
{
    return {
        dateRow(0, u"送货日期：", "CheckBox1", "DateTimePicker1", "DateTimePicker2", "b.billdate", false),
        auditRow(),
        dateRow(0, u"作废时间：", "CheckBox3", "DateTimePicker5", "DateTimePicker6", "b.zf_date", true),
        textRow(0, u"送货单号：", "CheckBox4", "Edit2", "b.billcode"),
        writerRow(),
        companyRow(),
        stateRow(),
        linkmanRow(),
        phoneRow(),
        addressRow(),
        lookupRow(1, u"送货批号：", "CheckBox16", "Box_Batchno", "b.shph_name", RowLookup::One, "aa_batchno",
                  "batchnoid"),
        lookupRow(1, u"交货方式：", "CheckBox10", "Box_Deliverytype", "b.jhfs_name", RowLookup::One,
                  "aa_deliverytype", "deliverytypeid"),
        lookupRow(1, u"送货车号：", "CheckBox17", "Box_Carno", "b.shch_name", RowLookup::One, "aa_carno",
                  "carnoid"),
        salesmanRow(),
        departmentRow(),
        // The note's header carries its receipt type too: a ticked row filters on it.
        chargeTypeRow(),
        remarkRow(),
        textRow(2, u"产品编号：", "CheckBox18", "Edit7", "a.tablecode", 100),
        textRow(2, u"产品名称：", "CheckBox25", "Edit8", "a.name", 100),
        textRow(2, u"规格型号：", "CheckBox19", "Edit6", "a.goodsmodal", 100),
    };
}

// Box names are used again for other columns: CheckBox3 is the void time in the sales table and
// 发票类别 here. No row may name tab 2, because receipt windows build only two tabs.
QVector<FilterRow> chargeRows()
{
    return {
        dateRow(0, u"收款日期：", "CheckBox1", "DateTimePicker1", "DateTimePicker2", "b.billdate", false),
        auditRow(),
        textRow(0, u"收款单号：", "CheckBox4", "Edit2", "b.billcode"),
        writerRow(),
        companyRow(),
        stateRow(),
        linkmanRow(),
        phoneRow(),
        addressRow(),
        staffRow(1, u"主管：", "CheckBox16", "Box_ZG", "b.zg_name", QStringLiteral("zg_flag=1")),
        staffRow(1, u"会计：", "CheckBox10", "Box_KJ", "b.kj_name", QStringLiteral("kj_flag=1")),
        staffRow(1, u"收款人：", "CheckBox17", "Box_SKR", "b.skr_name", QStringLiteral("sk_flag=1")),
        salesmanRow(),
        departmentRow(),
        chargeTypeRow(),
        lookupRow(1, u"发票类别：", "CheckBox3", "Box_Invoice", "b.fplb_name", RowLookup::One, "aa_invoice",
                  "invoiceid"),
        remarkRow(),
    };
}
} // namespace

// Each table is built on the first call and kept until the program ends, so the returned reference
// stays valid.
const QVector<ReportConditions::Row> &ReportConditions::Rows(bool sales)
{
    static const QVector<Row> sale = salesRows();
    static const QVector<Row> charge = chargeRows();
    return sales ? sale : charge;
}

QStringList ReportConditions::BillStateItems(bool sales)
{
    QStringList items = {QStringLiteral("全部"), QStringLiteral("待审核"), QStringLiteral("已审核")};
    if (sales)
        items.append(QStringLiteral("已作废"));
    return items;
}

// On 15 March 2024 the range runs from 2024-03-01 to 2024-03-15. The first load uses this text
// instead of Build, so it does not depend on which boxes are ticked.
QString ReportConditions::Opening(const QDate &today)
{
    const QDate first(today.year(), today.month(), 1);
    return QStringLiteral(" b.billdate>='") + reportConditionDay(first) +
           QStringLiteral("' and b.billdate<='") + reportConditionDay(today) +
           QStringLiteral("' and b.billstate=1");
}

QString ReportConditions::Fragment(const Row &row, const Value &value)
{
    if (!value.checked)
        return {};
    switch (row.kind) {
    case Kind::DateRange:
        // A date-time column compared with a bare day would leave out the to day after
        // midnight: it ends before the next day instead.
        if (row.wholeDays)
            return QStringLiteral(" and ") + row.column + QStringLiteral(">='") +
                   reportConditionDay(value.from) + QStringLiteral("' and ") + row.column +
                   QStringLiteral("<'") + reportConditionDay(value.to.addDays(1)) + u'\'';
        // A column without a time takes the to day itself: a range up to 2024-03-15 ends with
        // <='2024-03-15', where a wholeDays row would end with <'2024-03-16'.
        return QStringLiteral(" and ") + row.column + QStringLiteral(">='") + reportConditionDay(value.from) +
               QStringLiteral("' and ") + row.column + QStringLiteral("<='") + reportConditionDay(value.to) +
               u'\'';
    case Kind::Contains:
        if (value.text.isEmpty())
            return {};
        // The typed text stands inside a quoted literal, so it goes through EscapeQuotes first; a
        // bare quote would end the literal early.
        return QStringLiteral(" and ") + row.column + QStringLiteral(" like '%") + EscapeQuotes(value.text) +
               QStringLiteral("%'");
    case Kind::Equals:
        if (value.text.isEmpty())
            return {};
        return QStringLiteral(" and ") + row.column + QStringLiteral("='") + EscapeQuotes(value.text) + u'\'';
    case Kind::BillState:
        // Index 0 is 全部 and adds no filter. Indexes 1 to 3 stand for the stored states 0 to 2, so
        // 已审核 at index 2 gives b.billstate=1.
        if (value.billState <= 0 || value.billState > 3)
            return {};
        return QStringLiteral(" and ") + row.column + u'=' + QString::number(value.billState - 1);
    }
    return {};
}

QString ReportConditions::Build(bool sales, const QVector<Value> &values)
{
    // Keeps the condition valid when no row adds anything. With only the state row ticked at 待审核
    // the result is "1=1 and b.billstate=0".
    QString condition = QStringLiteral("1=1");
    const QVector<Row> &rows = Rows(sales);
    for (qsizetype i = 0; i < rows.size() && i < values.size(); ++i)
        condition += Fragment(rows[i], values[i]);
    return condition;
}
