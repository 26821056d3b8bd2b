/*
 * Turns spreadsheet rows into sales bills and posts them to the server. The caller hands rows in
 * order to step, which opens a bill when no lines are due, reads the mapped cells, adds detail
 * rows to the shared table m_clients.lines and closes the bill once its announced line count is
 * used up. Header cells gather in m_fields and m_values, two comma lists that must stay in the
 * same order. closeBill checks and totals the lines, finds or makes the customer, posts, and
 * reports the outcome. finish must follow the last row, so that a bill cut short is reported too.
 */
#include "import/BillImport.h"

#include "core/numbers/ChineseAmount.h"
#include "core/numbers/NumberFormats.h"
#include "core/numbers/NumberText.h"
#include "core/numbers/PinyinInitials.h"
#include "core/protocol/DeltaPack.h"
#include "core/protocol/Endpoints.h"
#include "core/protocol/RecordRequests.h"
#include "core/protocol/ServerRequest.h"
#include "core/runtime/BillChangeNotice.h"
#include "core/runtime/Clock.h"
#include "core/session/AccountSettings.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "import/ImportRequest.h"
#include "import/InputFields.h"
#include "platform/data/MemTable.h"
#include "platform/sheet/SheetRows.h"

namespace {

// Set by startBill and kept in m_message while the row is read; closeBill posts nothing while
// m_message has text, so such a bill ends as a reported failure.
const QString kBillCountError = QStringLiteral("明细行数错误！");

// The header keys and the bill fields they fill; the line count and the bill number have
// none (the number travels as billid).
const QHash<QString, QString> &billHeaderFields()
{
    static const QHash<QString, QString> fields = {
        {QStringLiteral("送货日期"), QStringLiteral("billdate")},
        {QStringLiteral("开单人"), QStringLiteral("op_name")},
        {QStringLiteral("*客户名称"), QStringLiteral("kh_name")},
        {QStringLiteral("联系人"), QStringLiteral("linkman")},
        {QStringLiteral("联系电话"), QStringLiteral("phone")},
        {QStringLiteral("地址"), QStringLiteral("adr")},
        {QStringLiteral("合同号码"), QStringLiteral("pactno")},
        {QStringLiteral("客户订单"), QStringLiteral("m_orderno")},
        {QStringLiteral("送货批号"), QStringLiteral("shph_name")},
        {QStringLiteral("交货方式"), QStringLiteral("jhfs_name")},
        {QStringLiteral("送货车号"), QStringLiteral("shch_name")},
        {QStringLiteral("主管"), QStringLiteral("zg_name")},
        {QStringLiteral("业务员"), QStringLiteral("ywy_name")},
        {QStringLiteral("业务部门"), QStringLiteral("department_name")},
        {QStringLiteral("备注"), QStringLiteral("m_remark")},
    };
    return fields;
}

// The text fields of a type-3 line by key.
const QHash<QString, QString> &billLineTexts()
{
    static const QHash<QString, QString> fields = {
        {QStringLiteral("规格型号"), QStringLiteral("goodsmodal")},
        {QStringLiteral("材质"), QStringLiteral("texture_name")},
        {QStringLiteral("产地"), QStringLiteral("parea_name")},
        {QStringLiteral("单位"), QStringLiteral("unit_name")},
        {QStringLiteral("品牌"), QStringLiteral("brand_name")},
        {QStringLiteral("颜色"), QStringLiteral("color_name")},
        {QStringLiteral("存放仓库"), QStringLiteral("store_name")},
        {QStringLiteral("包装方式"), QStringLiteral("packingtype_name")},
        {QStringLiteral("批准文号"), QStringLiteral("approvalno_name")},
        {QStringLiteral("说明"), QStringLiteral("d_remark")},
        {QStringLiteral("条码"), QStringLiteral("barcode")},
        {QStringLiteral("订单号码"), QStringLiteral("d_orderno")},
        {QStringLiteral("批号"), QStringLiteral("batchno")},
        {QStringLiteral("保质期"), QStringLiteral("pdays")},
        {QStringLiteral("自定义1"), QStringLiteral("suserdef1")},
        {QStringLiteral("自定义2"), QStringLiteral("suserdef2")},
        {QStringLiteral("自定义3"), QStringLiteral("suserdef3")},
        {QStringLiteral("自定义4"), QStringLiteral("suserdef4")},
        {QStringLiteral("自定义5"), QStringLiteral("suserdef5")},
        {QStringLiteral("自定义6"), QStringLiteral("suserdef6")},
    };
    return fields;
}

// Gives false and leaves out untouched when the cell is empty or no number, so a caller's default
// survives: a line with an empty 税率 cell keeps the account's tax rate.
bool billNumber(const QString &cell, double &out)
{
    double v = 0;
    if (cell.isEmpty() || !NumberText::parse(cell, v))
        return false;
    out = v;
    return true;
}

// Changes a to z and leaves other characters alone, so Chinese text and accented letters pass
// through as they are: "abc公司" becomes "ABC公司".
QString billUpper(QString text)
{
    for (QChar &c : text)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    return text;
}

} // namespace

// The number goes into the text unchanged; it must already be the sheet's own row number, which
// step gets by adding 1 to its row index.
QString BillImport::skippedRowText(int sheetRow)
{
    return QStringLiteral("第%1行产品编号和产品名称为空，该行未导入！").arg(sheetRow);
}

QString BillImport::unfinishedText()
{
    return QStringLiteral("单据不完整：明细行数多于表格余下的行数！");
}

// The date, the operator and the default tax rate are read once here, so the bills of one import
// share them even if the day or the settings change while it runs.
BillImport::BillImport(int inputFlag, QList<ImportMapping::Row> mapping, Clients clients, Report report)
    : m_inputFlag(inputFlag), m_mapping(std::move(mapping)), m_clients(clients), m_report(std::move(report))
{
    m_today = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    m_opName = session().OpName;
    m_defaultTaxRate = accountSettings().taxrate;
}

// Clears what the previous bill left behind, reads the line count from this row and raises the
// ordinal under which the bill is reported. It runs when m_lineCounter is 0 and leaves it at 1 or
// more, so the row being read always belongs to a bill.
void BillImport::startBill(const SheetRows &sheet, int row)
{
    m_message.clear();
    m_fields.clear();
    m_values.clear();
    m_billNo.clear();
    m_customer.clear();
    m_contact.clear();
    m_phone.clear();
    m_address.clear();
    m_companyId = 0;
    m_opNameGiven = false;
    m_billDateGiven = false;
    m_skippedRows.clear();
    // No note's lines are wanted here: the query on saleid=0 serves to fetch an empty table that
    // has the fields of ss_saledetail, to which AddImportLine appends.
    SrvGetPackData(m_clients.lines, m_clients.detail, 0, QStringLiteral("ss_saledetail a"),
                   QStringLiteral("*"), QStringLiteral("saledetailid asc"), 1, QStringLiteral("saleid=0"));
    m_firstRow = true;
    // The line count is taken from the first mapping row by position, not by key, so the order of
    // the mapping matters. An empty mapping gives column -1.
    const int countColumn = m_mapping.isEmpty() ? -1 : m_mapping.first().column;
    bool ok = false;
    const int count = ImportMapping::cellText(sheet, row, countColumn).toInt(&ok);
    // A count that is no whole number, or none above 0, makes this row the bill's only one.
    if (!ok || count <= 0) {
        m_message = kBillCountError;
        m_lineCounter = 1;
    } else {
        m_lineCounter = count;
    }
    ++m_ordinal;
}

// Adds one field and its value to the two lists, each with a trailing comma that the fields
// appended by closeBill rely on. Keys without a bill field add nothing. The customer's name and
// contact details are also kept apart, because FindOrCreateCustomer needs them unquoted.
void BillImport::readHeader(const QString &key, const QString &cell)
{
    if (key == u"送货单号") {
        m_billNo = cell;
        return;
    }
    const QString field = billHeaderFields().value(key);
    if (field.isEmpty())
        return;
    // These flags record that the column is mapped, even if its cell is empty. closeBill adds
    // billdate and op_name itself when they are unset; without them a field could stand in the
    // list twice.
    if (key == u"开单人")
        m_opNameGiven = true;
    else if (key == u"送货日期")
        m_billDateGiven = true;
    QString value = cell;
    if (key == u"送货日期")
        value = cell.isEmpty() ? m_today : NormalizeDateText(2, cell);
    else if (key == u"开单人" && cell.isEmpty())
        value = m_opName;
    else if (key == u"*客户名称")
        m_customer = value = accountSettings().lower2upper ? billUpper(cell) : cell;
    else if (key == u"联系人")
        m_contact = cell;
    else if (key == u"联系电话")
        m_phone = cell;
    else if (key == u"地址")
        m_address = cell;
    m_fields += field + u',';
    m_values += QuotedText(value) + u',';
}

// Puts one cell into the line under construction; a key it does not know is ignored. With
// BillsItems one row can hold up to eight priced goods, otherwise the row describes a single one.
void BillImport::readLine(Line &line, const ImportMapping::Row &map, const QString &cell)
{
    const QString &key = map.key;
    if (m_inputFlag == InputFields::BillsItems) {
        // "*项目1" .. "项目8": the column's name is the goods, the cell the price.
        QString item = key;
        // The star is dropped first so that both spellings give the number at position 2: "*项目1"
        // becomes "项目1", n is 1 and slot 0 is filled. "项目9" is out of range and ignored.
        item.remove(u'*');
        if (item.startsWith(u"项目")) {
            bool ok = false;
            const int n = item.mid(2).toInt(&ok);
            if (ok && n >= 1 && n <= 8) {
                double v = 0;
                line.itemNames[size_t(n - 1)] = m_columns.value(map.column);
                // A cell that is no number gives price 0, and step makes no detail line of a price
                // of 0.
                line.itemValues[size_t(n - 1)] = billNumber(cell, v) ? v : 0;
            }
        } else if (key == u"说明") {
            line.remark = cell;
        }
        return;
    }
    const QString text = billLineTexts().value(key);
    if (!text.isEmpty()) {
        // Empty cells are left out of texts, so AddImportLine does not set those fields on the new
        // row.
        if (!cell.isEmpty())
            line.texts.insert(text, cell);
        return;
    }
    double v = 0;
    if (key == u"*产品编号")
        line.tablecode = cell;
    else if (key == u"*产品名称")
        line.name = cell;
    else if (key == u"数量" && billNumber(cell, v))
        line.qty = v;
    else if (key == u"单重" && billNumber(cell, v))
        line.d_weight = v;
    else if (key == u"单价" && billNumber(cell, v))
        line.price = v;
    else if (key == u"折扣" && billNumber(cell, v))
        line.disc = v;
    else if (key == u"税率" && billNumber(cell, v))
        line.taxrate = v;
    else if (key == u"成本价" && billNumber(cell, v))
        line.costprice = v;
    else if (key == u"标签份数") {
        bool ok = false;
        const int n = cell.toInt(&ok);
        if (ok)
            line.barcodecnt = n;
    } else if ((key == u"生产日期" || key == u"截止日期") && !cell.isEmpty()) {
        line.texts.insert(key == u"生产日期" ? QStringLiteral("producdate") : QStringLiteral("enddate"),
                          NormalizeDateText(2, cell));
    } else if (key.startsWith(u"参数")) {
        // The digits after the two-character prefix choose the slot: "参数3" fills fuserdef[2],
        // which is written as fuserdef3. Numbers outside 1 to 6 are ignored.
        bool ok = false;
        const int n = key.mid(2).toInt(&ok);
        if (ok && n >= 1 && n <= 6 && billNumber(cell, v))
            line.fuserdef[n - 1] = v;
    }
}

// Looks the goods up, makes a record for them if there is none, and appends the detail row. The
// line must have a code or a name: with neither, the condition below would be an empty pair of
// brackets. step sees to this before both of its calls.
void BillImport::AddImportLine(const Line &line)
{
    MemTable &found = m_clients.queryTable;
    // An empty code or name matches nothing: goods stored without one are not this line's.
    QStringList match;
    if (!line.tablecode.isEmpty())
        match << QStringLiteral("tablecode='%1'").arg(EscapeQuotes(line.tablecode));
    if (!line.name.isEmpty())
        match << QStringLiteral("name='%1'").arg(EscapeQuotes(line.name));
    // Code and name are joined with "or", so either one is enough, and among several matches the
    // lowest goodsid is taken. For code A1 and name Bolt the condition is (tablecode='A1' or
    // name='Bolt').
    SrvGetPackData(found, m_clients.query, 0, QStringLiteral("aa_goods a"), QStringLiteral("top 1 *"),
                   QStringLiteral("goodsid asc"), 1, u'(' + match.join(QStringLiteral(" or ")) + u')');
    qint64 goodsId = 0;
    QString code = line.tablecode;
    QString name = line.name;
    double goodsCost = 0;
    const auto text = [&line](const char *field) { return line.texts.value(QLatin1String(field)); };
    if (found.isActive() && found.rowCount() > 0) {
        goodsId = found.value(0, found.fieldIndex(QStringLiteral("goodsid"))).toLongLong();
        // What the sheet gives wins over the stored record, which fills in only a missing code or
        // name.
        if (code.isEmpty())
            code = found.value(0, found.fieldIndex(QStringLiteral("tablecode"))).toString();
        if (name.isEmpty())
            name = found.value(0, found.fieldIndex(QStringLiteral("name"))).toString();
        goodsCost = found.value(0, found.fieldIndex(QStringLiteral("costprice"))).toDouble();
    } else {
        // The values follow the order of the field list below: name and its initials, seven texts,
        // price, six parameters, then date, time and operator. That is 19 values for 20 fields;
        // tablecode stands last and gets no value here.
        QStringList values;
        values << QuotedText(name) << QuotedText(PinyinInitials(name));
        for (const char *field :
             {"goodsmodal", "texture_name", "parea_name", "unit_name", "brand_name", "color_name", "barcode"})
            values << QuotedText(text(field));
        values << NumberText::general(line.price);
        for (const double f : line.fuserdef)
            values << NumberText::general(f);
        values << QuotedText(m_today)
               << QuotedText(Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
               << QuotedText(m_opName);
        QString message;
        SrvInsert1(
            message, 1, m_clients.editTable, m_clients.edit, QStringLiteral("aa_goods"),
            QStringLiteral("name,namecode,goodsmodal,texture_name,parea_name,unit_name,brand_name,"
                           "color_name,barcode,price,fuserdef1,fuserdef2,fuserdef3,fuserdef4,fuserdef5,"
                           "fuserdef6,startdate,updatetime,updateop,tablecode"),
            values.join(u','), QStringLiteral("goodsid<0"), QStringLiteral("产品编号"),
            QStringLiteral("goodsid"), 1, 1, 0, QStringLiteral("v_aa_goodslist"));
        const MemTable &made = m_clients.editTable;
        // A goods record that could not be made leaves the line without one; the bill goes on.
        if (message.isEmpty() && made.isActive() && made.rowCount() > 0) {
            // The code is read back from the made record and replaces the one in the sheet, so the
            // detail row carries the code the goods are stored under.
            goodsId = made.value(0, made.fieldIndex(QStringLiteral("goodsid"))).toLongLong();
            code = made.value(0, made.fieldIndex(QStringLiteral("tablecode"))).toString();
        }
    }

    MemTable &lines = m_clients.lines;
    if (!lines.isActive())
        return; // the empty line table could not be read: the bill will have no lines
    // Every field must be set between append and post, because the handler that runs at post
    // computes from them the amounts that closeBill adds up.
    lines.append();
    lines.setFieldValue(QStringLiteral("goodsid"), goodsId);
    if (!code.isEmpty())
        lines.setFieldValue(QStringLiteral("tablecode"), code);
    if (!name.isEmpty())
        lines.setFieldValue(QStringLiteral("name"), name);
    for (auto it = line.texts.cbegin(); it != line.texts.cend(); ++it)
        lines.setFieldValue(it.key(), it.value());
    lines.setFieldValue(QStringLiteral("qty"), line.qty);
    lines.setFieldValue(QStringLiteral("price"), line.price);
    for (int i = 0; i < 6; ++i)
        lines.setFieldValue(QStringLiteral("fuserdef%1").arg(i + 1), line.fuserdef[size_t(i)]);
    lines.setFieldValue(QStringLiteral("barcodecnt"), line.barcodecnt);
    lines.setFieldValue(QStringLiteral("disc"), line.disc);
    lines.setFieldValue(QStringLiteral("d_weight"), line.d_weight);
    lines.setFieldValue(QStringLiteral("taxrate"), line.taxrate);
    // A cost of 0 counts as not given and falls back to the cost of the goods found; for newly
    // made goods that is 0 as well.
    lines.setFieldValue(QStringLiteral("costprice"), line.costprice != 0 ? line.costprice : goodsCost);
    lines.post(); // the table's before-post handler computes the line (CalcSaleLine)
}

// Looks for the exact name and takes the lowest companyid, or inserts a record with the contact
// details from the header. It reuses the query and edit tables of the goods lookup, so whatever
// those held is overwritten.
int BillImport::FindOrCreateCustomer()
{
    MemTable &found = m_clients.queryTable;
    SrvGetPackData(found, m_clients.query, 0, QStringLiteral("aa_company a"), QStringLiteral("top 1 *"),
                   QStringLiteral("companyid asc"), 1,
                   QStringLiteral("name='%1'").arg(EscapeQuotes(m_customer)));
    if (found.isActive() && found.rowCount() > 0)
        return found.value(0, found.fieldIndex(QStringLiteral("companyid"))).toInt();
    // Eight values for nine fields: as with the goods, tablecode comes last and is given no value
    // here.
    const QStringList values = {QuotedText(m_customer),
                                QuotedText(PinyinInitials(m_customer)),
                                QuotedText(m_contact),
                                QuotedText(m_phone),
                                QuotedText(m_address),
                                QuotedText(m_today),
                                QuotedText(Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
                                QuotedText(m_opName)};
    QString message;
    SrvInsert1(message, 1, m_clients.editTable, m_clients.edit, QStringLiteral("aa_company"),
               QStringLiteral("name,namecode,linkman,phone,adr,startdate,updatetime,updateop,tablecode"),
               values.join(u','), QStringLiteral("companyid<0"), QStringLiteral("客户编号"),
               QStringLiteral("companyid"), 1, 2, 0, QStringLiteral("v_aa_companylist"));
    const MemTable &made = m_clients.editTable;
    if (message.isEmpty() && made.isActive() && made.rowCount() > 0)
        return made.value(0, made.fieldIndex(QStringLiteral("companyid"))).toInt();
    return 0; // the bill goes without a customer record
}

// Runs once the last announced row is read. A bill that passes the checks is completed and posted;
// either way the result is reported. A later check's message replaces an earlier one, so a bill
// with a wrong count and no customer is reported for the missing customer.
void BillImport::closeBill()
{
    MemTable &lines = m_clients.lines;
    std::array<double, 10> totals{}; // qty, area, weight, tax, amount, cost, profit, user 1 to 3
    if (m_customer.isEmpty()) {
        m_message = QStringLiteral("客户名称为空！");
    } else if (!lines.isActive() || lines.rowCount() == 0) {
        m_message = QStringLiteral("产品明细为空！");
    } else {
        // The order must match both the totals array and the total fields named further down:
        // index 4 is amt here, is sent as totalamt, and is the sum that the sign check and the net
        // amount use.
        static const char *const fields[] = {"qty",           "t_marea",      "t_weight", "taxamt",
                                             "amt",           "costamt",      "profit",   "d_t_fuserdef1",
                                             "d_t_fuserdef2", "d_t_fuserdef3"};
        for (int r = 0; r < lines.rowCount(); ++r)
            for (size_t f = 0; f < totals.size(); ++f)
                totals[f] += lines.value(r, lines.fieldIndex(QLatin1String(fields[f]))).toDouble();
        if (!accountSettings().amtminus && totals[4] < 0)
            m_message = QStringLiteral("总金额不能为负数！");
    }
    // The customer is looked up only after the checks pass, so a refused bill does not leave a new
    // customer record behind.
    if (m_message.isEmpty()) {
        m_companyId = FindOrCreateCustomer();
        const double discount = 0;
        // With the discount fixed at 0 the net equals the summed amount: lines of 300 and 200 give
        // 500 as factamt and as d_rveamt.
        const double net = totals[4] - discount;
        // Without a column for it the note is dated today, as an empty cell dates it: the
        // server has no default, and a note without a date is in no list of a period.
        if (!m_billDateGiven) {
            m_fields += QStringLiteral("billdate,");
            m_values += QuotedText(m_today) + u',';
        }
        // Without a column for it the note is written by the importing operator.
        if (!m_opNameGiven) {
            m_fields += QStringLiteral("op_name,");
            m_values += QuotedText(m_opName) + u',';
        }
        m_fields += QStringLiteral("billsource,billtype,companyid,");
        m_values += QStringLiteral("0,0,%1,").arg(m_companyId);
        m_fields += QStringLiteral("discamt,factamt,d_rveamt,");
        m_values += NumberText::general(discount) + u',' + NumberText::general(net) + u',' +
                    NumberText::general(net) + u',';
        m_fields +=
            QStringLiteral("totalqty,totalmarea,totalweight,totaltaxamt,totalamt,totalcostamt,totalprofit,"
                           "m_t_fuserdef1,m_t_fuserdef2,m_t_fuserdef3,cnamt,");
        // Ten totals and then the amount in Chinese words fill the eleven fields named just above,
        // in that order.
        for (const double t : totals)
            m_values += NumberText::general(t) + u',';
        m_values += QuotedText(AmtToCN(net)) + u',';
        // One field for each digit place of the net amount, 14 in all, matched by the loop over p.
        // They end both lists, which is why the names and the joined values have no trailing
        // comma.
        m_fields += QStringLiteral("f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1,yy1,sy1,by1,qy1");
        QStringList digits;
        for (int p = 0; p < 14; ++p)
            digits << QuotedText(AmtDigitAt(p, net));
        m_values += digits.join(u',');
        sendBill();
    }
    if (!m_message.isEmpty()) {
        // The failure is still reported as one, but this particular text is passed on as an empty
        // message.
        if (m_message == ImportRequest::failedText())
            m_message.clear();
        m_report(true, m_ordinal, m_message);
    } else {
        m_report(false, m_ordinal, QString());
        // A failed bill's line stands for all its rows; an imported one names those it left.
        for (const int sheetRow : std::as_const(m_skippedRows))
            m_report(true, m_ordinal, skippedRowText(sheetRow));
    }
}

// Posts the header lists and the packed detail rows as one request. The outcome is left in
// m_message, where closeBill reads it: empty means the bill was accepted, and only then is the
// change notice sent.
void BillImport::sendBill()
{
    ServerRequest request(Endpoint::AA_EditBill);
    request.text(QStringLiteral("modalflag"), QStringLiteral("1"))
        .text(QStringLiteral("billflag"), QStringLiteral("0"))
        .text(QStringLiteral("updateflag"), QStringLiteral("1"))
        .text(QStringLiteral("tbid"), QStringLiteral("0"))
        .text(QStringLiteral("masterpk"), QStringLiteral("saleid"))
        .text(QStringLiteral("masterfldname"), m_fields)
        .text(QStringLiteral("masterfldcontent"), m_values)
        .text(QStringLiteral("passflag"), QStringLiteral("0"))
        .text(QStringLiteral("tbcnt"), QStringLiteral("1"))
        .text(QStringLiteral("picfilecnt"), QStringLiteral("0"))
        .text(QStringLiteral("billid"), m_billNo);
    DeltaPack pack;
    QString why;
    if (!pack.PackDeltaJson(m_clients.lines, request, 0, QStringLiteral("ss_saledetail"),
                            QStringLiteral("saledetailid"), &why)) {
        m_message = why;
        return;
    }
    m_message = ImportRequest::post(m_clients.edit, request);
    if (m_message.isEmpty())
        BillChangeNotice::notify();
    pack.ResetDeltaPack();
}

// Handles one row. With a count of 3 the counter goes from 3 to 2 on the row that opens the bill,
// then to 1, then to 0, which closes it; the next row opens another. Skipped and blank rows use up
// the count as well.
void BillImport::step(const SheetRows &sheet, int row)
{
    // The captions are taken from the first sheet seen and kept, as item columns use them for the
    // names of goods.
    if (m_columns.isEmpty())
        m_columns = sheet.columnNames();
    Line line;
    line.taxrate = m_defaultTaxRate;
    bool lineCellGiven = false;
    if (m_lineCounter != 0)
        m_firstRow = false;
    else
        startBill(sheet, row);
    for (const ImportMapping::Row &map : m_mapping) {
        if (map.column < 0)
            continue;
        const QString cell = ImportMapping::cellText(sheet, row, map.column);
        static const QStringList headerKeys = InputFields::billHeaderKeys();
        // Header cells count on the bill's first row alone. When later rows repeat them, readLine
        // has no use for the keys that fill bill fields, and they do not make a row count as
        // holding a line.
        if (m_firstRow && headerKeys.contains(map.key)) {
            readHeader(map.key, cell);
            continue;
        }
        if (!cell.isEmpty() && !headerKeys.contains(map.key))
            lineCellGiven = true;
        readLine(line, map, cell);
    }
    --m_lineCounter;
    if (m_inputFlag == InputFields::BillsGoods) {
        // A row with no line cell at all is passed over silently; one that has some, such as a
        // quantity, but neither code nor name is noted for the report.
        if (!line.tablecode.isEmpty() || !line.name.isEmpty())
            AddImportLine(line);
        else if (lineCellGiven)
            // A line without goods is not imported: the bill goes on without it, and the sheet
            // row is named as a spreadsheet numbers it (the captions are row 1).
            m_skippedRows << row + 1;
    } else {
        // Each named item with a price other than 0 becomes a detail line of its own, with the
        // row's remark copied to it. A row priced under two item columns thus adds two lines, yet
        // uses up one of the count.
        for (size_t i = 0; i < line.itemNames.size(); ++i) {
            if (line.itemNames[i].isEmpty() || line.itemValues[i] == 0)
                continue;
            Line item;
            item.taxrate = m_defaultTaxRate;
            item.name = line.itemNames[i];
            item.price = line.itemValues[i];
            if (!line.remark.isEmpty())
                item.texts.insert(QStringLiteral("d_remark"), line.remark);
            AddImportLine(item);
        }
    }
    if (m_lineCounter == 0)
        closeBill();
}

// A counter still above 0 means the sheet ended inside a bill: with 5 lines announced and 3 rows
// left it stands at 2. That bill has not been posted, since only closeBill does so, and it is
// reported as failed. Setting the counter to 0 lets a later step start a new bill.
void BillImport::finish()
{
    if (m_lineCounter > 0)
        m_report(true, m_ordinal, unfinishedText());
    m_lineCounter = 0;
}
