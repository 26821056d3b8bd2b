#include "staff/StaffSaveRequest.h"

#include "core/DeltaPack.h"
#include "core/Endpoints.h"
#include "core/SharedUtils.h"
#include "platform/data/MemTable.h"

#include <QStringList>

namespace {
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QString staffQuoted(const QString &text)
{
    return QLatin1Char('\'') + EscapeQuotes(text) + QLatin1Char('\'');
}

QString staffColumnText(const MemTable &record, const char *column)
{
    const QVariant v = record.fieldValue(QLatin1String(column));
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(kDateFormat);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(kTimeFormat);
    return v.toString();
}

bool staffColumnFlag(const MemTable &record, const char *column)
{
    const QVariant v = record.fieldValue(QLatin1String(column));
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed() == u"1" || v.toString().compare(u"true", Qt::CaseInsensitive) == 0;
    return v.toLongLong() != 0 || v.toBool();
}

// The SET items of one save, in the order they are compared.
class StaffSetBuilder
{
public:
    StaffSetBuilder(const MemTable &record) : m_record(record) {}

    void text(const char *column, const QString &box)
    {
        if (box != staffColumnText(m_record, column))
            m_set += QLatin1String(column) + QStringLiteral("=") + staffQuoted(box) + u',';
    }
    void date(const char *column, const QDate &box)
    {
        // An empty box never equals the column: it always writes null.
        if (!box.isValid()) {
            m_set += QLatin1String(column) + QStringLiteral("=null,");
            return;
        }
        const QString text = box.toString(kDateFormat);
        if (text != staffColumnText(m_record, column))
            m_set += QLatin1String(column) + QStringLiteral("='") + text + QStringLiteral("',");
    }
    void department(qint64 tag)
    {
        if (m_record.fieldValue(QStringLiteral("departmentid")).toLongLong() == tag)
            return;
        m_set += tag == 0 ? QStringLiteral("departmentid=NULL,")
                          : QStringLiteral("departmentid=") + QString::number(tag) + u',';
    }
    void flag(const char *column, bool box)
    {
        if (box != staffColumnFlag(m_record, column))
            m_set += QLatin1String(column) + (box ? QStringLiteral("=1,") : QStringLiteral("=0,"));
    }
    QString &set() { return m_set; }

private:
    const MemTable &m_record;
    QString m_set;
};

// The column and value lists of a new record, side by side.
class StaffInsertBuilder
{
public:
    void text(const char *column, const QString &box)
    {
        if (!box.isEmpty())
            add(column, staffQuoted(box));
    }
    void date(const char *column, const QDate &box)
    {
        if (box.isValid())
            add(column, QLatin1Char('\'') + box.toString(kDateFormat) + QLatin1Char('\''));
    }
    void flag(const char *column, bool box) { add(column, box ? QStringLiteral("1") : QStringLiteral("0")); }
    void add(const char *column, const QString &value)
    {
        m_fields.append(QLatin1String(column));
        m_values.append(value);
    }
    void fieldOnly(const char *column) { m_fields.append(QLatin1String(column)); }
    StaffSaveRequest::InsertLists lists() const { return {m_fields.join(u','), m_values.join(u',')}; }

private:
    QStringList m_fields;
    QStringList m_values;
};
} // namespace

QString StaffSaveRequest::SetList(const StaffRecordValues &v, const MemTable &record, const QDateTime &now,
                                  int opId)
{
    StaffSetBuilder b(record);
    b.text("name", v.name);
    b.text("namecode", v.namecode);
    b.text("tablecode", v.tablecode);
    b.text("phone", v.phone);
    b.date("birthday", v.birthday);
    b.text("sex", v.sex);
    b.text("place", v.place);
    b.text("education", v.education);
    b.text("professional", v.professional);
    b.text("school", v.school);
    b.text("job", v.job);
    b.department(v.departmentid);
    b.date("entrydate", v.entrydate);
    b.date("leavedate", v.leavedate);
    b.text("idcard", v.idcard);
    b.text("zip", v.zip);
    b.text("adr", v.adr);
    b.text("wxcode", v.wxcode);
    b.text("e_mail", v.e_mail);
    b.text("qq", v.qq);
    b.text("remark", v.remark);
    b.flag("useflag", v.useflag);
    b.flag("loginflag_p", v.loginflag_p);
    b.flag("loginflag_m", v.loginflag_m);
    b.flag("gly_flag", v.gly_flag);
    b.flag("zg_flag", v.zg_flag);
    b.flag("kj_flag", v.kj_flag);
    b.flag("sk_flag", v.sk_flag);
    b.flag("ywy_flag", v.ywy_flag);
    QString &set = b.set();
    set += QStringLiteral("updatetime='") + now.toString(kTimeFormat) + QStringLiteral("',");
    set += QStringLiteral("updateopid=") + QString::number(opId);
    return set;
}

bool StaffSaveRequest::CodeChanged(const StaffRecordValues &values, const MemTable &record)
{
    return values.tablecode != staffColumnText(record, "tablecode");
}

StaffSaveRequest::InsertLists StaffSaveRequest::Insert(const StaffRecordValues &v, const QDateTime &now,
                                                       int opId)
{
    StaffInsertBuilder b;
    b.text("name", v.name);
    b.text("namecode", v.namecode);
    b.text("phone", v.phone);
    b.date("birthday", v.birthday);
    b.text("sex", v.sex);
    b.text("place", v.place);
    b.text("education", v.education);
    b.text("professional", v.professional);
    b.text("school", v.school);
    b.text("job", v.job);
    if (v.departmentid != 0)
        b.add("departmentid", QString::number(v.departmentid));
    b.date("entrydate", v.entrydate);
    b.date("leavedate", v.leavedate);
    b.text("idcard", v.idcard);
    b.text("zip", v.zip);
    b.text("adr", v.adr);
    b.text("wxcode", v.wxcode);
    b.text("e_mail", v.e_mail);
    b.text("qq", v.qq);
    b.text("remark", v.remark);
    b.flag("useflag", v.useflag);
    b.flag("loginflag_p", v.loginflag_p);
    b.flag("loginflag_m", v.loginflag_m);
    b.flag("gly_flag", v.gly_flag);
    b.flag("zg_flag", v.zg_flag);
    b.flag("kj_flag", v.kj_flag);
    b.flag("sk_flag", v.sk_flag);
    b.flag("ywy_flag", v.ywy_flag);
    b.add("startdate", QLatin1Char('\'') + now.date().toString(kDateFormat) + QLatin1Char('\''));
    b.add("updatetime", QLatin1Char('\'') + now.toString(kTimeFormat) + QLatin1Char('\''));
    b.add("updateopid", QString::number(opId));
    if (v.tablecode.isEmpty())
        b.fieldOnly("tablecode");
    else
        b.add("tablecode", staffQuoted(v.tablecode));
    return b.lists();
}

ServerRequest StaffSaveRequest::Build(int saveMode, qint64 recordId, const StaffRecordValues &values,
                                      const MemTable &record, const MemTable &rights, DeltaPack &pack,
                                      const QDateTime &now, int opId)
{
    const bool update = saveMode == 2;
    const QString codeTest = QStringLiteral("tablecode=") + staffQuoted(values.tablecode);
    QString fields;
    QString content;
    QString condition;
    QString checkfld;
    if (update) {
        content = SetList(values, record, now, opId);
        condition = QStringLiteral("staffid=") + QString::number(recordId);
        checkfld = CodeChanged(values, record) ? codeTest : QStringLiteral("staffid<0");
    } else {
        const InsertLists lists = Insert(values, now, opId);
        fields = lists.fields;
        content = lists.values;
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
    pack.PackDeltaJson(rights, request, 0, QStringLiteral("xt_authoritydetail"),
                       QStringLiteral("authoritydetailid"));
    return request;
}
