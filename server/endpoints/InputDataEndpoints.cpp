/*
 * Imports one row of a goods or customer sheet per request. The request brings parallel lists of
 * captions and cells; inputData() picks the InputKind from inflag, maps each caption to a column,
 * converts and checks the cell, and collects matching lists of columns and values. The row's code
 * (tablecode) then decides between insert and update. Bad input is refused before the one
 * statement that writes, so a refused row has changed nothing.
 */
#include "server/endpoints/InputDataEndpoints.h"

#include "core/numbers/PinyinInitials.h"
#include "server/endpoints/EndpointContext.h"
#include "server/rules/WritePolicy.h"
#include "server/sql/ServerClock.h"
#include "server/sql/ValueCheck.h"

#include <QSqlQuery>

namespace {

// The kind decides how a cell is converted and what a blank one means. A blank Text cell is stored
// as empty text, which clears the field on an update; a blank cell of another kind leaves the
// column out of the statement.
enum class InputValue
{
    Text,
    Number,
    Category,   // a category's name, stored as its id
    PriceLevel, // a whole number 0 to 8
};

// Links a sheet caption to its column. Statements are built from the column name given here, not
// from the caption the client sent, so an unlisted caption cannot reach the SQL.
struct InputColumn
{
    const char16_t *caption; // without the "*" of a required field
    const char *column;
    InputValue kind;
};

// The goods fields of the import, by caption.
const InputColumn kInputGoods[] = {
    {u"产品编号", "tablecode", InputValue::Text},
    {u"产品名称", "name", InputValue::Text},
    {u"规格型号", "goodsmodal", InputValue::Text},
    {u"原厂编号", "providerno", InputValue::Text},
    {u"类别", "goodstypeid", InputValue::Category},
    {u"材质", "texture_name", InputValue::Text},
    {u"产地", "parea_name", InputValue::Text},
    {u"单位", "unit_name", InputValue::Text},
    {u"品牌", "brand_name", InputValue::Text},
    {u"颜色", "color_name", InputValue::Text},
    {u"存放仓库", "store_name", InputValue::Text},
    {u"包装方式", "packingtype_name", InputValue::Text},
    {u"批准文号", "approvalno_name", InputValue::Text},
    {u"保质期", "pdays", InputValue::Text},
    {u"单价1", "price", InputValue::Number},
    {u"单价2", "price2", InputValue::Number},
    {u"单价3", "price3", InputValue::Number},
    {u"单价4", "price4", InputValue::Number},
    {u"单价5", "price5", InputValue::Number},
    {u"单价6", "price6", InputValue::Number},
    {u"成本价", "costprice", InputValue::Number},
    {u"单重", "weight", InputValue::Number},
    {u"条码", "barcode", InputValue::Text},
    {u"备注", "remark", InputValue::Text},
    {u"自定义1", "suserdef1", InputValue::Text},
    {u"自定义2", "suserdef2", InputValue::Text},
    {u"自定义3", "suserdef3", InputValue::Text},
    {u"自定义4", "suserdef4", InputValue::Text},
    {u"自定义5", "suserdef5", InputValue::Text},
    {u"自定义6", "suserdef6", InputValue::Text},
    {u"参数1", "fuserdef1", InputValue::Number},
    {u"参数2", "fuserdef2", InputValue::Number},
    {u"参数3", "fuserdef3", InputValue::Number},
    {u"参数4", "fuserdef4", InputValue::Number},
    {u"参数5", "fuserdef5", InputValue::Number},
    {u"参数6", "fuserdef6", InputValue::Number},
};

// The customer fields of the import, by caption.
const InputColumn kInputCustomers[] = {
    {u"客户编号", "tablecode", InputValue::Text},
    {u"客户名称", "name", InputValue::Text},
    {u"联系电话", "phone", InputValue::Text},
    {u"类别", "companytypeid", InputValue::Category},
    {u"联系人", "linkman", InputValue::Text},
    {u"微信", "wxcode", InputValue::Text},
    {u"邮编", "zip", InputValue::Text},
    {u"地址", "adr", InputValue::Text},
    {u"网址", "url", InputValue::Text},
    {u"邮箱", "e_mail", InputValue::Text},
    {u"QQ", "qq", InputValue::Text},
    {u"客户区域", "carea_name", InputValue::Text},
    {u"折扣", "disc", InputValue::Number},
    {u"使用价格", "useprice", InputValue::PriceLevel},
    {u"传真", "fax", InputValue::Text},
    {u"税号", "taxno", InputValue::Text},
    {u"开户帐号", "bankno", InputValue::Text},
    {u"开户行", "bank", InputValue::Text},
    {u"备注", "remark", InputValue::Text},
};

// What differs between the two imports, so that inputData() can run the same steps for both. The
// table and key names are put into the SQL text as they are and must stay fixed identifiers.
struct InputKind
{
    const char *table;
    const char *key;
    const char *categoryTable;
    const char *categoryKey;
    const char16_t *what; // 产品 or 客户
    const InputColumn *columns;
    qsizetype count;
};

// Used for inflag 0 and 1; the customer kind below serves inflag 2.
const InputKind kInputGoodsKind{"aa_goods", "goodsid",   "aa_goodstype",        "goodstypeid",
                                u"产品",    kInputGoods, std::size(kInputGoods)};
const InputKind kInputCustomerKind{"aa_company", "companyid",     "aa_companytype",          "companytypeid",
                                   u"客户",      kInputCustomers, std::size(kInputCustomers)};

// Drops one leading "*", so "*产品编号" and "产品编号" find the same entry, and otherwise needs an exact
// match. The result points into the static tables and is null for an unknown caption.
const InputColumn *inputColumnOf(const InputKind &kind, QString caption)
{
    if (caption.startsWith(u'*'))
        caption.remove(0, 1);
    for (qsizetype i = 0; i < kind.count; ++i)
        if (caption == QString::fromUtf16(kind.columns[i].caption))
            return &kind.columns[i];
    return nullptr;
}

} // namespace

void InputDataEndpoints::addTo(EndpointHandlers &handlers)
{
    handlers.insert(QStringLiteral("AA_InputData"), [this](const JsonValue &r) { return inputData(r); });
}

EndpointOutcome InputDataEndpoints::inputData(const JsonValue &request)
{
    const auto refuse = [](const QString &msg) { return EndpointContext::message(msg, false); };
    // The fallback -1 makes a missing inflag fail the range check and a missing fldcnt fail the
    // count check, so neither gets a silent default.
    const std::optional<qint64> inflag = EndpointContext::whole(request, "inflag", -1);
    const std::optional<qint64> fldcnt = EndpointContext::whole(request, "fldcnt", -1);
    // The operator is the session's, whatever the body says or leaves out.
    const std::optional<qint64> opId = m_context.caller().opId;
    const std::optional<QStringList> captions = EndpointContext::strings(request, QStringLiteral("inputfld"));
    const std::optional<QStringList> cells = EndpointContext::strings(request, QStringLiteral("inputdata"));
    // Captions and cells are paired by position, so both lists must have the same length, and
    // fldcnt must agree: 3 captions need 3 cells and a fldcnt of 3.
    if (!inflag || !fldcnt || !opId || !captions || !cells || captions->size() != cells->size() ||
        *fldcnt != captions->size())
        return refuse(QStringLiteral("请求格式错误！"));
    if (*inflag < 0 || *inflag > 2)
        return refuse(QStringLiteral("不支持的导入类型：%1！").arg(*inflag));
    const InputKind &kind = *inflag == 2 ? kInputCustomerKind : kInputGoodsKind;
    // The import windows' own rights: goods, or customers.
    const QString right = *inflag == 2 ? QStringLiteral("0100703") : QStringLiteral("0101103");
    if (!m_context.callerHolds(right))
        return refuse(WritePolicy::rightRefusal({right}));
    const QString what = QString::fromUtf16(kind.what);
    const SqlTranslator::Source source = m_context.sql().schema().value(QLatin1String(kind.table));
    // Looks up the type the schema declares for a column, ignoring case; an unknown column gives
    // an empty type.
    const auto declaredType = [&source](const QString &column) {
        for (const SqlTranslator::Column &c : source.columns)
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                return c.type;
        return QString();
    };

    // The row's values by column; a caption given twice keeps its first cell.
    QStringList columns;
    // Runs parallel to columns: values are bound by position, so anything added to or removed from
    // one list must be matched in the other.
    QVariantList values;
    QString code;
    QString name;
    bool hasName = false;
    for (qsizetype i = 0; i < captions->size(); ++i) {
        const InputColumn *c = inputColumnOf(kind, captions->at(i));
        if (!c)
            return refuse(QStringLiteral("无法识别的导入字段：%1！").arg(captions->at(i)));
        const QString column = QLatin1String(c->column);
        // Compared by column and not by caption, so the forms with and without "*" count as the
        // same field.
        if (columns.contains(column))
            continue;
        const QString cell = cells->at(i).trimmed();
        const QString caption = QString::fromUtf16(c->caption);
        QVariant value;
        switch (c->kind) {
        case InputValue::Text:
            value = cell;
            break;
        case InputValue::Number: {
            if (cell.isEmpty())
                continue; // the column keeps its default, or its value when changed
            bool ok = false;
            // Uses the C locale whatever the server's settings: "12.5" is read, "1,200" is
            // refused.
            value = cell.toDouble(&ok);
            if (!ok)
                return refuse(QStringLiteral("%1必须是数字：%2！").arg(caption, cell));
            break;
        }
        case InputValue::PriceLevel: {
            if (cell.isEmpty())
                continue;
            bool ok = false;
            // Only a whole number passes: "3" is taken, while "3.5" and "9" are refused.
            const int level = cell.toInt(&ok);
            if (!ok || level < 0 || level > 8)
                return refuse(QStringLiteral("%1必须是0到8的整数：%2！").arg(caption, cell));
            value = level;
            break;
        }
        case InputValue::Category: {
            if (cell.isEmpty())
                continue;
            // Names need not be unique, so the lowest id wins and the same sheet gives the same
            // result each time. The identifiers come from the kind; the client's name is bound.
            const QVariant id =
                m_context.scalar(QStringLiteral("select %1 from %2 where name = ? order by %1 limit 1")
                                     .arg(QLatin1String(kind.categoryKey), QLatin1String(kind.categoryTable)),
                                 {cell});
            // An unknown category refuses the row; the import does not create categories.
            if (!id.isValid())
                return refuse(QStringLiteral("%1类别不存在：%2！").arg(what, cell));
            value = id;
            break;
        }
        }
        // Tests the converted value, so a category is checked as its id and a number as a number,
        // against the type of the column it will go into.
        const QString refusal = ValueCheck::refusal(caption, declaredType(column), value);
        if (!refusal.isEmpty())
            return refuse(refusal);
        if (column == u"tablecode")
            code = cell;
        if (column == u"name") {
            name = cell;
            hasName = true;
        }
        columns << column;
        values << value;
    }
    // An absent caption and a blank cell both leave the string empty, so one test covers both. The
    // name check below works the same way and applies to updates too.
    if (code.isEmpty())
        return refuse(QStringLiteral("%1编号不能为空！").arg(what));
    if (name.isEmpty())
        return refuse(QStringLiteral("%1名称不能为空！").arg(what));

    const QString table = QLatin1String(kind.table);
    const QString key = QLatin1String(kind.key);
    // The code decides whether the record exists. If several rows share it, the one with the
    // lowest key is taken.
    const QVariant existing = m_context.scalar(
        QStringLiteral("select %1 from %2 where tablecode = ? order by %1 limit 1").arg(key, table), {code});
    // Only inflag 1 may change an existing record, and it belongs to goods. With 0 or 2 a known
    // code is refused, so a customer import only adds.
    if (existing.isValid() && *inflag != 1)
        return refuse(QStringLiteral("%1编号已存在！").arg(what));

    // The operator's name is stored as text, not as an id. Without a matching staff row it becomes
    // an empty string.
    const QVariant opName =
        m_context.scalar(QStringLiteral("select name from aa_staff where staffid = ?"), {*opId});
    const QDateTime now = ServerClock::now();
    if (hasName) {
        // Derived from the name and written with it, so the two stay in step when an update
        // changes the name.
        columns << QStringLiteral("namecode");
        values << PinyinInitials(name);
    }
    columns << QStringLiteral("updatetime") << QStringLiteral("updateop");
    values << now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) << opName.toString();

    // Every row of a sheet writes the same statement: it is kept prepared, with the
    // table's triggers compiled into it.
    QString why;
    bool ok;
    if (existing.isValid()) {
        // The code found the row and stays as it is, so it leaves the set list. The index is valid
        // because a non-empty code means the column was added in the loop.
        const qsizetype at = columns.indexOf(QStringLiteral("tablecode"));
        columns.removeAt(at);
        values.removeAt(at);
        QStringList sets;
        for (const QString &c : columns)
            sets << c + QStringLiteral(" = ?");
        // The key goes last because its placeholder stands in the where clause, after the set
        // list. Goods with a name and a price bind six values: name, price, namecode, updatetime,
        // updateop, then goodsid.
        values << existing;
        ok = m_context.execKept(
            QStringLiteral("update %1 set %2 where %3 = ?").arg(table, sets.join(QStringLiteral(", ")), key),
            values, &why);
    } else {
        // Set only for a new record; an update leaves the first date alone.
        columns << QStringLiteral("startdate");
        values << now.date().toString(QStringLiteral("yyyy-MM-dd"));
        // The list constructor repeats "?" once per column, so 3 columns give "?, ?, ?" and the
        // placeholders always match the values.
        ok = m_context.execKept(
            QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(table, columns.join(QStringLiteral(", ")),
                     QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
            values, &why);
    }
    if (!ok)
        return refuse(why);
    return EndpointContext::message(QString(), true);
}
