/*
 * Builds the in-memory tables and the engine set-up that report tests print from. The sale header
 * and line builders declare their columns first, then load rows by column position and open the
 * table last, so the order of the column list is a contract with the setLoaded calls. Both kinds
 * of line table share one column list and one row filler, and the statement variant appends its
 * two extra columns behind them. Finished tables go to the caller as unique_ptr, and bindDatasets
 * hands the engine plain pointers to them.
 */
#include "ReportTestData.h"

#include "core/numbers/ChineseAmount.h"
#include "platform/report/ReportEngine.h"

// The path is joined by the compiler from adjacent literals, so DELIVERY_SOURCE_DIR has to be
// defined as a quoted string. The name is appended as it is, without a check that the file exists.
QString ReportTestData::sampleFile(const QString &name)
{
    return QStringLiteral(DELIVERY_SOURCE_DIR "/resources/Print_bak/") + name;
}

QString ReportTestData::goldenFile(const QString &name)
{
    return QStringLiteral(DELIVERY_SOURCE_DIR "/tests/report/golden/") + name;
}

// One row with fixed contact, remark and staff texts; the four parameters are the values a test
// can vary. Inserting a column in the middle shifts the indexes below, so the setLoaded calls have
// to move with it.
std::unique_ptr<MemTable> ReportTestData::saleHeader(const QString &billCode, const QString &customer,
                                                     double factamt, int billState)
{
    auto t = std::make_unique<MemTable>();
    t->setColumns({MemColumn::make(QStringLiteral("单据编号"), FieldDataType::WideString, 50),
                   MemColumn::make(QStringLiteral("送货日期"), FieldDataType::Date),
                   MemColumn::make(QStringLiteral("客户名称"), FieldDataType::WideString, 100),
                   MemColumn::make(QStringLiteral("linkman"), FieldDataType::WideString, 50),
                   MemColumn::make(QStringLiteral("phone"), FieldDataType::WideString, 100),
                   MemColumn::make(QStringLiteral("adr"), FieldDataType::WideString, 100),
                   MemColumn::make(QStringLiteral("factamt"), FieldDataType::Double),
                   MemColumn::make(QStringLiteral("billstate"), FieldDataType::Int32),
                   MemColumn::make(QStringLiteral("m_remark"), FieldDataType::WideString, 255),
                   MemColumn::make(QStringLiteral("op_name"), FieldDataType::WideString, 50),
                   MemColumn::make(QStringLiteral("ywy_name"), FieldDataType::WideString, 50)});
    t->addLoadedRow();
    t->setLoadedText(0, QString(billCode));
    // Dates go in as Julian day numbers through the integer setter, although the column is
    // declared as Date.
    t->setLoadedInt(1, QDate(2024, 3, 15).toJulianDay());
    t->setLoadedText(2, QString(customer));
    t->setLoadedText(3, QStringLiteral("王经理"));
    t->setLoadedText(4, QStringLiteral("021-5555 0101"));
    t->setLoadedText(5, QStringLiteral("上海市浦东新区张江路 88 号"));
    t->setLoadedFloat(6, factamt);
    t->setLoadedInt(7, billState);
    t->setLoadedText(8, QStringLiteral("货到请当面验收，如有破损请于三日内联系。"));
    t->setLoadedText(9, QStringLiteral("李开单"));
    t->setLoadedText(10, QStringLiteral("张业务"));
    t->open();
    return t;
}

namespace {
QVector<MemColumn> lineColumns()
{
    return {MemColumn::make(QStringLiteral("tablecode"), FieldDataType::WideString, 50),
            MemColumn::make(QStringLiteral("name"), FieldDataType::WideString, 100),
            MemColumn::make(QStringLiteral("goodsmodal"), FieldDataType::WideString, 100),
            MemColumn::make(QStringLiteral("unit_name"), FieldDataType::WideString, 20),
            MemColumn::make(QStringLiteral("qty"), FieldDataType::Double),
            MemColumn::make(QStringLiteral("price"), FieldDataType::Double),
            MemColumn::make(QStringLiteral("amt"), FieldDataType::Double),
            MemColumn::make(QStringLiteral("barcode"), FieldDataType::WideString, 50),
            MemColumn::make(QStringLiteral("barcodecnt"), FieldDataType::Double),
            MemColumn::make(QStringLiteral("d_remark"), FieldDataType::WideString, 255),
            // The price after the line's discount, as the print data carries it: no discount here.
            MemColumn::make(QStringLiteral("newprice"), FieldDataType::Double)};
}

// Fills columns 0 to 10 of the newest row, in the order of lineColumns(). The amount is computed
// here, so qty 3 at price 10 gives 30, and newprice repeats the price.
void fillLine(MemTable &t, const ReportTestData::Line &l)
{
    t.addLoadedRow();
    t.setLoadedText(0, QString(l.code));
    t.setLoadedText(1, QString(l.name));
    t.setLoadedText(2, QString(l.modal));
    t.setLoadedText(3, QStringLiteral("件"));
    t.setLoadedFloat(4, l.qty);
    t.setLoadedFloat(5, l.price);
    t.setLoadedFloat(6, l.qty * l.price);
    t.setLoadedText(7, QString(l.barcode));
    t.setLoadedFloat(8, l.barcodeCount);
    t.setLoadedText(9, QString(l.remark));
    t.setLoadedFloat(10, l.price);
}
} // namespace

std::unique_ptr<MemTable> ReportTestData::saleLines(const QVector<Line> &lines)
{
    auto t = std::make_unique<MemTable>();
    t->setColumns(lineColumns());
    for (const Line &l : lines)
        fillLine(*t, l);
    t->open();
    return t;
}

// Line i has quantity i, which makes totals easy to predict: three lines at price 10 give quantity
// 6 and amount 60. A count of zero or less returns an empty list.
QVector<ReportTestData::Line> ReportTestData::numberedLines(int count, double price)
{
    QVector<Line> out;
    for (int i = 1; i <= count; ++i) {
        Line l;
        l.code = QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'));
        l.name = QStringLiteral("瓷砖 %1 号").arg(i);
        l.modal = QStringLiteral("600×600");
        l.qty = i;
        l.price = price;
        l.barcode = QStringLiteral("690123456%1").arg(i % 1000, 3, 10, QLatin1Char('0'));
        out << l;
    }
    return out;
}

std::unique_ptr<MemTable> ReportTestData::statementLines(const QVector<std::pair<QString, Line>> &lines)
{
    auto t = std::make_unique<MemTable>();
    QVector<MemColumn> cols = lineColumns();
    // Appended after the shared columns, so these two take positions 11 and 12 and fillLine's
    // indexes stay valid.
    cols << MemColumn::make(QStringLiteral("billcode"), FieldDataType::WideString, 50)
         << MemColumn::make(QStringLiteral("billdate"), FieldDataType::Date);
    t->setColumns(cols);
    int day = 1;
    QString last;
    for (const auto &[bill, line] : lines) {
        // The day moves on whenever the bill number differs from the previous line's, so the first
        // bill is dated 2 March. Lines of one bill must stand together: the order A, B, A gives 2,
        // 3 and 4 March. The month has room for 30 such changes.
        if (bill != last) {
            ++day;
            last = bill;
        }
        fillLine(*t, line);
        t->setLoadedText(11, QString(bill));
        t->setLoadedInt(12, QDate(2024, 3, day).toJulianDay());
    }
    t->open();
    return t;
}

// Each wrapper unpacks the script's argument list by position. QVariantList::value() returns an
// empty QVariant for a missing argument, which then converts to 0 or an empty string instead of
// reading past the list.
void ReportTestData::registerAmountFunctions(ReportEngine &engine)
{
    ReportFunctionRegistry &f = engine.functions();
    f.add(
        QStringLiteral("AmtToCN"),
        [](const QVariantList &a) { return QVariant(AmtToCN(a.value(0).toDouble())); },
        QStringLiteral("function AmtToCN(dAmt: Double): String;"), QStringLiteral("小写金额转大写"),
        QStringLiteral("小写金额转大写的函数"));
    f.add(
        QStringLiteral("NumToCN"),
        [](const QVariantList &a) { return QVariant(NumToCN(a.value(0).toString())); },
        QStringLiteral("function NumToCN(sTmp: String): String;"), QStringLiteral("数字转大写"),
        QStringLiteral("数字转大写的函数"));
    f.add(
        QStringLiteral("AmtToNum"),
        [](const QVariantList &a) { return QVariant(AmtToNum(a.value(0).toInt(), a.value(1).toDouble())); },
        QStringLiteral("function AmtToNum(iFlag: Integer,dMoney: Double): String;"),
        QStringLiteral("金额转数字"), QStringLiteral("金额转数字的函数"));
}

// The dataset names have to match those the report templates refer to. The engine receives raw
// pointers, so ownership stays with the caller.
void ReportTestData::bindDatasets(ReportEngine &engine, const MemTable *header, const MemTable *lines)
{
    engine.setDataset(QStringLiteral("frxDBDataset1"), header);
    engine.setDataset(QStringLiteral("frxDBDataset2"), lines);
}
