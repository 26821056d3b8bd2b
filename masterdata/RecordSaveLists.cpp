/*
 * Turns the fields of a record into the text of an insert or update, with each value written and
 * compared by its field's kind. InsertLists writes the fields without looking at a stored row,
 * while UpdateSet first asks recordFieldChanged about each one against row 0 of the table read
 * earlier. Both append every piece with a closing comma and rely on the stamps that follow to end
 * the list.
 */
#include "masterdata/RecordSaveLists.h"

#include "core/numbers/NumberText.h"
#include "core/session/SharedUtils.h"
#include "platform/data/MemTable.h"

namespace {
const QString kRecordCode = QStringLiteral("tablecode");

QString recordValue(const RecordField &f, bool inSet)
{
    switch (f.kind) {
    case RecordField::Kind::Text:
        return QuotedText(f.text);
    case RecordField::Kind::Number:
        return RecordSaveLists::Number(f.number);
    case RecordField::Kind::Category:
        // NULL needs all three conditions: a SET list, an id of 0 and nullWhenZero. An id of 0
        // without nullWhenZero is written 0 there. In an insert a 0 does not get this far, because
        // InsertLists leaves it out.
        return inSet && f.id == 0 && f.nullWhenZero ? QStringLiteral("NULL") : QString::number(f.id);
    case RecordField::Kind::Flag:
        return f.flag ? QStringLiteral("1") : QStringLiteral("0");
    }
    return {};
}

bool recordFieldChanged(const RecordField &f, const MemTable &read)
{
    // A column the table lacks counts like a NULL one: empty text, 0 or off. A number of 0 over a
    // NULL column is therefore no change, while 0 over a stored 5 is.
    const int col = read.fieldIndex(f.column);
    const bool null = col < 0 || read.isNull(0, col);
    const QVariant v = col < 0 ? QVariant() : read.value(0, col);
    switch (f.kind) {
    case RecordField::Kind::Text:
        return f.text != (null ? QString() : v.toString());
    case RecordField::Kind::Number:
        // The comparison is exact, without a tolerance, so a number the form has rounded counts as
        // changed.
        return f.number != (null ? 0.0 : v.toDouble());
    case RecordField::Kind::Category:
        return f.id != (null ? 0 : v.toLongLong());
    case RecordField::Kind::Flag:
        // Any stored number other than 0 counts as on, so a ticked flag over a stored 2 is no
        // change.
        return f.flag != (!null && v.toDouble() != 0.0);
    }
    return false;
}

bool readRow(const MemTable &read)
{
    // recordFieldChanged reads row 0 without checking that it exists, so its callers test this
    // first.
    return read.isActive() && read.rowCount() > 0;
}
} // namespace

QString RecordSaveLists::Number(double value)
{
    return NumberText::plain(value);
}

QString RecordSaveLists::Code(const QList<RecordField> &fields)
{
    // Fields without a tablecode column give the same empty result as an empty code.
    for (const RecordField &f : fields)
        if (f.column == kRecordCode)
            return f.text;
    return {};
}

bool RecordSaveLists::CodeChanged(const QList<RecordField> &fields, const MemTable &read)
{
    for (const RecordField &f : fields)
        if (f.column == kRecordCode)
            return readRow(read) && recordFieldChanged(f, read);
    return false;
}

RecordSaveLists::Insert RecordSaveLists::InsertLists(const QList<RecordField> &fields, const QDateTime &now,
                                                     const QString &opName)
{
    Insert out;
    for (const RecordField &f : fields) {
        // The code is held back because its value may be missing, which only works for the last
        // column of the list.
        if (f.column == kRecordCode)
            continue; // last, below
        // Only empty texts and categories of 0 are skipped; a number of 0 and a flag that is off
        // are still sent. Column and value are appended together below, so the two lists stay in
        // step.
        if ((f.kind == RecordField::Kind::Text && f.text.isEmpty()) ||
            (f.kind == RecordField::Kind::Category && f.id == 0))
            continue;
        out.fldname += f.column + u',';
        out.fldcontent += recordValue(f, false) + u',';
    }
    out.fldname += QStringLiteral("startdate,updatetime,updateop,") + kRecordCode;
    // The insert's moment fills both startdate, as the date alone, and updatetime, with the time.
    // Both come from the same `now`, so they cannot fall on different days.
    out.fldcontent += QuotedText(now.date().toString(QStringLiteral("yyyy-MM-dd"))) + u',' +
                      QuotedText(now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))) + u',' +
                      QuotedText(opName);
    // Without a code the column stands alone: the server numbers the record.
    const QString code = Code(fields);
    if (!code.isEmpty())
        out.fldcontent += u',' + QuotedText(code);
    return out;
}

std::optional<QString> RecordSaveLists::UpdateSet(const QList<RecordField> &fields, const MemTable &read,
                                                  const QDateTime &now, const QString &opName)
{
    // No value means the record was never read. That differs from a record without changes, which
    // still gives a list.
    if (!readRow(read))
        return std::nullopt;
    QString set;
    // tablecode gets no special place here and is written in the form's order when it differs. If
    // only a flag column f was switched on, the loop leaves "f=1," and the stamps follow; with no
    // change the stamps alone still make a complete SET list.
    for (const RecordField &f : fields)
        if (recordFieldChanged(f, read))
            set += f.column + u'=' + recordValue(f, true) + u',';
    return set + QStringLiteral("updatetime=") +
           QuotedText(now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))) + QStringLiteral(",updateop=") +
           QuotedText(opName);
}
