/*
 * Turns the staff editor's values into the one request that saves a record. Both lists walk the
 * same table, kStaffFields, which ties a database column to the member of StaffRecordValues that
 * fills it. A change goes through SetList, which compares each field with the record as read; a
 * new record goes through Insert, which leaves out empty texts, dates and department. Build picks
 * one of the two, adds the duplicate test and has DeltaPack pack the pending rights rows into the
 * same request.
 */
#include "staff/StaffSaveRequest.h"

#include "core/protocol/DeltaPack.h"
#include "core/protocol/Endpoints.h"
#include "core/session/SharedUtils.h"
#include "platform/data/MemTable.h"
#include "staff/RecordFieldText.h"

#include <QStringList>

namespace {
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Expects a valid date: QDate gives an empty text for an invalid one, which would come out as ''.
// Both lists test isValid first.
QString staffDate(const QDate &date)
{
    return QLatin1Char('\'') + date.toString(kDateFormat) + QLatin1Char('\'');
}

// The record's fields in the order both lists write them; the code comes apart (first among
// the texts of a change, last of a new record).
struct StaffField
{
    // The kind decides which member pointer below is followed. Text, Date and Flag need theirs
    // set, as a null member pointer must not be followed; Department has none, and its cases read
    // departmentid directly.
    enum class Kind
    {
        Text,
        Date,
        Department,
        Flag
    };
    const char *column;
    Kind kind;
    QString StaffRecordValues::*text = nullptr;
    QDate StaffRecordValues::*date = nullptr;
    bool StaffRecordValues::*flag = nullptr;
};

using V = StaffRecordValues;
using K = StaffField::Kind;
// The pointers are positional, so a date skips one slot with nullptr and a flag skips two. The
// column name serves twice, in the SQL text and to look the field up in the record.
const StaffField kStaffFields[] = {
    {"name", K::Text, &V::name},
    {"namecode", K::Text, &V::namecode},
    {"tablecode", K::Text, &V::tablecode},
    {"phone", K::Text, &V::phone},
    {"birthday", K::Date, nullptr, &V::birthday},
    {"sex", K::Text, &V::sex},
    {"place", K::Text, &V::place},
    {"education", K::Text, &V::education},
    {"professional", K::Text, &V::professional},
    {"school", K::Text, &V::school},
    {"job", K::Text, &V::job},
    {"departmentid", K::Department},
    {"entrydate", K::Date, nullptr, &V::entrydate},
    {"leavedate", K::Date, nullptr, &V::leavedate},
    {"idcard", K::Text, &V::idcard},
    {"zip", K::Text, &V::zip},
    {"adr", K::Text, &V::adr},
    {"wxcode", K::Text, &V::wxcode},
    {"e_mail", K::Text, &V::e_mail},
    {"qq", K::Text, &V::qq},
    {"remark", K::Text, &V::remark},
    {"useflag", K::Flag, nullptr, nullptr, &V::useflag},
    {"loginflag_p", K::Flag, nullptr, nullptr, &V::loginflag_p},
    {"loginflag_m", K::Flag, nullptr, nullptr, &V::loginflag_m},
    {"gly_flag", K::Flag, nullptr, nullptr, &V::gly_flag},
    {"zg_flag", K::Flag, nullptr, nullptr, &V::zg_flag},
    {"kj_flag", K::Flag, nullptr, nullptr, &V::kj_flag},
    {"sk_flag", K::Flag, nullptr, nullptr, &V::sk_flag},
    {"ywy_flag", K::Flag, nullptr, nullptr, &V::ywy_flag},
};

// Compares the characters; == on two const char pointers would compare addresses.
bool isStaffCode(const StaffField &f)
{
    return qstrcmp(f.column, "tablecode") == 0;
}
} // namespace

// Each difference adds a piece that ends in a comma and the closing updateopid takes none, so the
// list is well formed even when no field differs. With the three dates filled, only the phone
// changed to 123 and opId 7, it reads phone='123',updatetime='...',updateopid=7.
QString StaffSaveRequest::SetList(const StaffRecordValues &v, const MemTable &record, const QDateTime &now,
                                  int opId)
{
    QString set;
    for (const StaffField &f : kStaffFields) {
        const QString column = QLatin1String(f.column);
        switch (f.kind) {
        case K::Text:
            if (v.*f.text != RecordFieldText(record, column))
                set += column + u'=' + QuotedText(v.*f.text) + u',';
            break;
        case K::Date:
            // An empty box never equals the column: it always writes null.
            if (!(v.*f.date).isValid())
                set += column + QStringLiteral("=null,");
            else if ((v.*f.date).toString(kDateFormat) != RecordFieldText(record, column))
                set += column + u'=' + staffDate(v.*f.date) + u',';
            break;
        // Id 0 stands for no department and is written as NULL. A null column also converts to 0,
        // so no department over an empty column writes nothing.
        case K::Department:
            if (record.fieldValue(column).toLongLong() != v.departmentid)
                set += v.departmentid == 0
                           ? QStringLiteral("departmentid=NULL,")
                           : QStringLiteral("departmentid=") + QString::number(v.departmentid) + u',';
            break;
        case K::Flag:
            if (v.*f.flag != RecordFieldFlag(record, column))
                set += column + (v.*f.flag ? QStringLiteral("=1,") : QStringLiteral("=0,"));
            break;
        }
    }
    set += QStringLiteral("updatetime='") + now.toString(kTimeFormat) + QStringLiteral("',");
    set += QStringLiteral("updateopid=") + QString::number(opId);
    return set;
}

bool StaffSaveRequest::CodeChanged(const StaffRecordValues &values, const MemTable &record)
{
    return values.tablecode != RecordFieldText(record, QStringLiteral("tablecode"));
}

StaffSaveRequest::InsertLists StaffSaveRequest::Insert(const StaffRecordValues &v, const QDateTime &now,
                                                       int opId)
{
    QStringList fields;
    QStringList values;
    // Keeps the two lists in step, one value to each column. A record with just a name typed ends
    // with 13 columns and 12 values: the name, eight flags, startdate, updatetime and updateopid,
    // then tablecode without a value.
    const auto add = [&](const QString &column, const QString &value) {
        fields.append(column);
        values.append(value);
    };
    for (const StaffField &f : kStaffFields) {
        const QString column = QLatin1String(f.column);
        // The code waits until the end, where its missing value cannot shift the values of the
        // other columns.
        if (isStaffCode(f))
            continue;
        switch (f.kind) {
        case K::Text:
            if (!(v.*f.text).isEmpty())
                add(column, QuotedText(v.*f.text));
            break;
        case K::Date:
            if ((v.*f.date).isValid())
                add(column, staffDate(v.*f.date));
            break;
        case K::Department:
            if (v.departmentid != 0)
                add(column, QString::number(v.departmentid));
            break;
        // Written even when false, so a new record's flags do not depend on the column's default.
        case K::Flag:
            add(column, v.*f.flag ? QStringLiteral("1") : QStringLiteral("0"));
            break;
        }
    }
    add(QStringLiteral("startdate"), staffDate(now.date()));
    add(QStringLiteral("updatetime"), QLatin1Char('\'') + now.toString(kTimeFormat) + QLatin1Char('\''));
    add(QStringLiteral("updateopid"), QString::number(opId));
    // Without a code the server numbers the record: the column closes the list, valueless.
    if (v.tablecode.isEmpty())
        fields.append(QStringLiteral("tablecode"));
    else
        add(QStringLiteral("tablecode"), QuotedText(v.tablecode));
    return {fields.join(u','), values.join(u',')};
}

ServerRequest StaffSaveRequest::Build(int saveMode, qint64 recordId, const StaffRecordValues &values,
                                      const MemTable &record, const MemTable &rights, DeltaPack &pack,
                                      const QDateTime &now, int opId)
{
    const bool update = saveMode == 2;
    const QString codeTest = QStringLiteral("tablecode=") + QuotedText(values.tablecode);
    QString fields;
    QString content;
    QString condition;
    QString checkfld;
    if (update) {
        content = SetList(values, record, now, opId);
        // The condition names the row to change, checkfld is the duplicate test. Going from code
        // 015 to 016 on record 42 gives staffid=42 and tablecode='016'; with the code untouched
        // checkfld is staffid<0, which no positive id meets.
        condition = QStringLiteral("staffid=") + QString::number(recordId);
        checkfld = CodeChanged(values, record) ? codeTest : QStringLiteral("staffid<0");
    } else {
        const InsertLists lists = Insert(values, now, opId);
        fields = lists.fields;
        content = lists.values;
        // A new record has no id yet, so its code serves as condition and checkid, and checkfld
        // stays empty.
        condition = codeTest;
    }
    ServerRequest request(Endpoint::AA_EditMulit);
    request.text(QStringLiteral("updateflag"), update ? QStringLiteral("2") : QStringLiteral("1"))
        .number(QStringLiteral("tbcnt"), 1)
        .text(QStringLiteral("tbname"), QStringLiteral("aa_staff"))
        .text(QStringLiteral("fldname"), fields)
        .text(QStringLiteral("fldcontent"), content)
        .text(QStringLiteral("condition"), condition)
        .text(QStringLiteral("repeat"), QStringLiteral("员工编号"))
        .text(QStringLiteral("tbid"), QStringLiteral("staffid"))
        .text(QStringLiteral("checkid"), condition)
        .text(QStringLiteral("checkfld"), checkfld)
        .number(QStringLiteral("m_tbid"), update ? recordId : 0)
        .number(QStringLiteral("billflag"), !update && values.tablecode.isEmpty() ? 1 : 0)
        .text(QStringLiteral("billid"), QStringLiteral("3"))
        .text(QStringLiteral("referbillid"), QStringLiteral("0"));
    // The pack belongs to the caller, who resets it after the post.
    pack.PackDeltaJson(rights, request, 0, QStringLiteral("xt_authoritydetail"),
                       QStringLiteral("authoritydetailid"));
    return request;
}
