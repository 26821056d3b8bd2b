/*
 * Copies print styles between PrintStyle values and the rows of a memory table, field by field and
 * by column name. SetupStyleTable has to run first, since it creates the columns the other
 * functions look up. PutStyleRow and AppendStyleRow differ only in how they open the record; both
 * fill it through putValues and then post it. Rows are counted from 0 here, the table's record
 * numbers from 1.
 */
#include "printing/PrintStyleRows.h"

#include "platform/data/MemTable.h"

namespace {

const QString kRecID = QStringLiteral("RecID");

// An unset time is stored as null, so that a style never uploaded reads back as an invalid date
// and still counts as such.
QVariant timeValue(const QDateTime &t)
{
    return t.isValid() ? QVariant(t) : QVariant();
}

} // namespace

// The names must match those in StyleFromRow and putValues: a new style field needs a change in
// all three.
void SetupStyleTable(MemTable &table)
{
    const auto text = [](const char *name) {
        return MemColumn::make(QLatin1String(name), FieldDataType::WideString, 255);
    };
    const auto whole = [](const char *name) {
        return MemColumn::make(QLatin1String(name), FieldDataType::Int32);
    };
    table.setColumns({whole("RecID"), text("stylename"), text("DefaultName"), text("MydefineName"),
                      text("PrintFile"), whole("curno"), whole("flag1"), whole("flag2"), whole("qty"),
                      MemColumn::make(QStringLiteral("defaultstyle"), FieldDataType::Boolean), text("remark"),
                      text("postop"), whole("postaccountid"),
                      MemColumn::make(QStringLiteral("postdatetime"), FieldDataType::DateTime)});
    table.open();
}

// The row is not checked, so the caller passes one within rowCount, for example a FindStyleRow
// result that is not -1.
PrintStyle StyleFromRow(const MemTable &table, int row)
{
    const auto v = [&](const char *name) { return table.value(row, table.fieldIndex(QLatin1String(name))); };
    PrintStyle s;
    s.RecID = v("RecID").toInt();
    s.stylename = v("stylename").toString();
    s.DefaultName = v("DefaultName").toString();
    s.MydefineName = v("MydefineName").toString();
    s.PrintFile = v("PrintFile").toString();
    s.curno = v("curno").toInt();
    s.flag1 = v("flag1").toInt();
    s.flag2 = v("flag2").toInt();
    s.qty = v("qty").toInt();
    s.defaultstyle = v("defaultstyle").toBool();
    s.remark = v("remark").toString();
    s.postop = v("postop").toString();
    s.postaccountid = v("postaccountid").toInt();
    s.postdatetime = PrintCfgTable::parseDateTime(v("postdatetime"));
    return s;
}

// Writes to the table's current record, which must already be in edit or append state; the caller
// posts it.
static void putValues(MemTable &table, const PrintStyle &s)
{
    table.setFieldValue(kRecID, s.RecID);
    table.setFieldValue(QStringLiteral("stylename"), s.stylename);
    table.setFieldValue(QStringLiteral("DefaultName"), s.DefaultName);
    table.setFieldValue(QStringLiteral("MydefineName"), s.MydefineName);
    table.setFieldValue(QStringLiteral("PrintFile"), s.PrintFile);
    table.setFieldValue(QStringLiteral("curno"), s.curno);
    table.setFieldValue(QStringLiteral("flag1"), s.flag1);
    table.setFieldValue(QStringLiteral("flag2"), s.flag2);
    table.setFieldValue(QStringLiteral("qty"), s.qty);
    table.setFieldValue(QStringLiteral("defaultstyle"), s.defaultstyle);
    table.setFieldValue(QStringLiteral("remark"), s.remark);
    table.setFieldValue(QStringLiteral("postop"), s.postop);
    table.setFieldValue(QStringLiteral("postaccountid"), s.postaccountid);
    table.setFieldValue(QStringLiteral("postdatetime"), timeValue(s.postdatetime));
}

void PutStyleRow(MemTable &table, int row, const PrintStyle &style)
{
    if (row < 0 || row >= table.rowCount())
        return;
    // Makes the row current, because edit and putValues work on the current record: row 0 is
    // record 1. The table stays on this row afterwards.
    table.setRecNo(row + 1);
    if (!table.edit())
        return;
    putValues(table, style);
    table.post();
}

void AppendStyleRow(MemTable &table, const PrintStyle &style)
{
    table.append();
    putValues(table, style);
    table.post();
}

// Returns the first match, so rows that still share RecID 0 cannot be told apart by it.
int FindStyleRow(const MemTable &table, int recId)
{
    const int col = table.fieldIndex(kRecID);
    if (col < 0)
        return -1;
    for (int r = 0; r < table.rowCount(); ++r)
        if (table.value(r, col).toInt() == recId)
            return r;
    return -1;
}
