#include "masterdata/GoodsSaveRequest.h"

#include "core/NumberText.h"
#include "core/ServerRequest.h"
#include "core/SharedUtils.h"
#include "core/TextHelpers.h"
#include "platform/data/MemTable.h"

namespace {
const QString kGoodsCode = QStringLiteral("tablecode");

QString goodsValue(const GoodsField &f)
{
    switch (f.kind) {
    case GoodsField::Kind::Text:
        return GoodsSaveRequest::Quoted(f.text);
    case GoodsField::Kind::Number:
        return GoodsSaveRequest::Number(f.number);
    case GoodsField::Kind::Category:
        return QString::number(f.id);
    case GoodsField::Kind::Flag:
        return f.flag ? QStringLiteral("1") : QStringLiteral("0");
    }
    return {};
}

bool goodsFieldChanged(const GoodsField &f, const MemTable &read)
{
    const int col = read.fieldIndex(f.column);
    const bool null = col < 0 || read.isNull(0, col);
    const QVariant v = col < 0 ? QVariant() : read.value(0, col);
    switch (f.kind) {
    case GoodsField::Kind::Text:
        return f.text != (null ? QString() : v.toString());
    case GoodsField::Kind::Number:
        return f.number != (null ? 0.0 : v.toDouble());
    case GoodsField::Kind::Category:
        return f.id != (null ? 0 : v.toLongLong());
    case GoodsField::Kind::Flag:
        return f.flag != (!null && v.toDouble() != 0.0);
    }
    return false;
}

QString goodsStamps(const QDateTime &now, const QString &opName, bool asSet)
{
    const QString time = GoodsSaveRequest::Quoted(now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    const QString op = GoodsSaveRequest::Quoted(opName);
    return asSet ? QStringLiteral("updatetime=") + time + QStringLiteral(",updateop=") + op
                 : time + u',' + op;
}
} // namespace

QString GoodsSaveRequest::Quoted(const QString &text)
{
    return u'\'' + EscapeQuotes(text) + u'\'';
}

QString GoodsSaveRequest::Number(double value)
{
    return NumberText::plain(value);
}

QString GoodsSaveRequest::Code(const QList<GoodsField> &fields)
{
    for (const GoodsField &f : fields)
        if (f.column == kGoodsCode)
            return f.text;
    return {};
}

bool GoodsSaveRequest::CodeChanged(const QList<GoodsField> &fields, const MemTable &read)
{
    for (const GoodsField &f : fields)
        if (f.column == kGoodsCode)
            return read.isActive() && read.rowCount() > 0 && goodsFieldChanged(f, read);
    return false;
}

GoodsSaveRequest::InsertLists GoodsSaveRequest::Insert(const QList<GoodsField> &fields, const QDateTime &now,
                                                       const QString &opName)
{
    InsertLists out;
    for (const GoodsField &f : fields) {
        if (f.column == kGoodsCode)
            continue; // last, below
        if ((f.kind == GoodsField::Kind::Text && f.text.isEmpty()) ||
            (f.kind == GoodsField::Kind::Category && f.id == 0))
            continue;
        out.fldname += f.column + u',';
        out.fldcontent += goodsValue(f) + u',';
    }
    out.fldname += QStringLiteral("startdate,updatetime,updateop,");
    out.fldcontent += Quoted(now.date().toString(QStringLiteral("yyyy-MM-dd"))) + u',' +
                      goodsStamps(now, opName, false) + u',';
    // Without a code the column stands alone: the server numbers the record.
    const QString code = Code(fields);
    out.fldname += kGoodsCode + u',';
    if (!code.isEmpty())
        out.fldcontent += Quoted(code) + u',';
    out.fldname = DropLastChar(out.fldname);
    out.fldcontent = DropLastChar(out.fldcontent);
    return out;
}

std::optional<QString> GoodsSaveRequest::UpdateSet(const QList<GoodsField> &fields, const MemTable &read,
                                                   const QDateTime &now, const QString &opName)
{
    if (!read.isActive() || read.rowCount() < 1)
        return std::nullopt;
    QString set;
    for (const GoodsField &f : fields)
        if (goodsFieldChanged(f, read))
            set += f.column + u'=' + goodsValue(f) + u',';
    return set + goodsStamps(now, opName, true);
}

void GoodsSaveRequest::AddRecordKeys(ServerRequest &request, int saveMode, qint64 recordId,
                                     const InsertLists &insert, const QString &set, bool codeChanged,
                                     const QString &code)
{
    const bool inserting = saveMode != 2;
    const QString condition = inserting ? QStringLiteral("tablecode=") + Quoted(code)
                                        : QStringLiteral("goodsid=") + QString::number(recordId);
    const QString checkfld = inserting     ? QString()
                             : codeChanged ? QStringLiteral("tablecode=") + Quoted(code)
                                           : QStringLiteral("goodsid<0");
    request.text(QStringLiteral("updateflag"), inserting ? QStringLiteral("1") : QStringLiteral("2"))
        .number(QStringLiteral("tbcnt"), 1)
        .text(QStringLiteral("tbname"), QStringLiteral("aa_goods"))
        .text(QStringLiteral("fldname"), inserting ? insert.fldname : QString())
        .text(QStringLiteral("fldcontent"), inserting ? insert.fldcontent : set)
        .text(QStringLiteral("condition"), condition)
        .text(QStringLiteral("repeat"), QStringLiteral("产品编号"))
        .text(QStringLiteral("tbid"), QStringLiteral("goodsid"))
        .text(QStringLiteral("checkid"), condition)
        .text(QStringLiteral("checkfld"), checkfld)
        .number(QStringLiteral("m_tbid"), inserting ? 0 : recordId)
        .number(QStringLiteral("billflag"), inserting && code.isEmpty() ? 1 : 0)
        .text(QStringLiteral("billid"), QStringLiteral("1"))
        .text(QStringLiteral("referbillid"), QStringLiteral("0"));
}
