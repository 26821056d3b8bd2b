/*
 * Replaces the goods, the customers and their category trees with a fixed demo set built from the
 * tables below. fill empties the four tables, then inserts each category tree before the rows that
 * refer to it, because insertCategories returns the new ids by level code and the rows find their
 * category through that map. Codes, prices, barcodes and dates are computed from a running number,
 * so every fill gives the same values. A failed statement throws Failure out of the run helpers,
 * and fill turns it into false and an error text.
 */
#include "server/DemoData.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace {
// A parent must stand before its children in a table of these, as insertCategories looks up the
// parent's id among the rows already inserted.
struct Category
{
    const char *levelcode;
    const char *name;
};

// Level codes: two digits per level, so a parent's code is a prefix of its children's.
const Category kGoodsTypes[] = {
    {"01", "饮料"},       {"0101", "碳酸饮料"}, {"0102", "茶饮料"}, {"0103", "饮用水"},   {"02", "食品"},
    {"0201", "饼干糕点"}, {"0202", "方便食品"}, {"0203", "糖果"},   {"03", "粮油调味"},   {"0301", "食用油"},
    {"0302", "调味品"},   {"04", "日用百货"},   {"0401", "纸品"},   {"0402", "洗护用品"}, {"05", "办公文具"},
    {"0501", "书写工具"}, {"0502", "纸本"},
};

// One line yields a goods for every pairing of a name with a pack size: five names and three sizes
// make 15.
struct GoodsLine
{
    // Must match a level code in kGoodsTypes, or the goods gets 0 as its type id.
    const char *levelcode; // the category
    const char *unit;
    const char *specs; // pack sizes, "|"-separated: one goods each
    double price;      // of the smallest pack
    const char *names; // "|"-separated
};

const GoodsLine kGoods[] = {
    {"0101", "瓶", "330ml罐装|500ml瓶装|2L瓶装", 2.5, "可乐|柠檬汽水|橙味汽水|苏打水|姜汁汽水"},
    {"0102", "瓶", "250ml利乐包|500ml瓶装|1L瓶装", 3, "冰红茶|绿茶|乌龙茶|茉莉花茶|柠檬茶"},
    {"0103", "瓶", "350ml|550ml|1.5L|5L桶装", 1.5, "纯净水|矿泉水|天然山泉水|弱碱性水"},
    {"0201", "袋", "100g|200g|400g礼盒", 4.5, "苏打饼干|夹心饼干|蛋黄派|威化饼干|曲奇饼干"},
    {"0202", "包", "单包|五连包|桶装", 3.5, "红烧牛肉面|酸菜牛肉面|鲜虾鱼板面|自热米饭"},
    {"0203", "袋", "50g|150g|500g", 5, "奶糖|水果硬糖|薄荷糖|巧克力"},
    {"0301", "桶", "900ml|1.8L|5L", 18, "花生油|大豆油|菜籽油|玉米油"},
    {"0302", "瓶", "500ml|800ml|1.9L", 6.8, "生抽酱油|老抽酱油|香醋|蚝油|料酒|芝麻油"},
    {"0401", "包", "单包|10包装|整箱", 3, "抽纸|卷纸|手帕纸|湿巾"},
    {"0402", "瓶", "200ml|500ml|1L", 12.5, "洗发水|沐浴露|洗衣液|洗洁精|护手霜"},
    {"0501", "支", "黑色|蓝色|红色", 1.5, "中性笔|圆珠笔|铅笔|记号笔|荧光笔"},
    {"0502", "本", "A5|B5|A4", 4, "笔记本|作业本|便利贴|复印纸"},
};

// All codes have two digits, so each of these types is a top-level one with parent -1.
const Category kCompanyTypes[] = {
    {"01", "超市"},
    {"02", "餐饮"},
    {"03", "单位客户"},
};

struct Customer
{
    const char *levelcode;
    const char *name;
    const char *linkman;
    const char *phone;
    const char *adr;
    double disc;
    int useprice;
};

// One name holds a single quote on purpose: conditions must double it.
const Customer kCustomers[] = {
    {"01", "华联超市（朝阳店）", "张伟", "010-65001234", "北京市朝阳区建国路88号", 1.0, 0},
    {"01", "好邻居便利店", "李娜", "010-62223344", "北京市海淀区中关村大街27号", 1.0, 0},
    {"01", "家家福超市", "孙丽", "010-84567788", "北京市东城区和平里北街6号", 0.98, 1},
    {"02", "老王川菜馆", "王强", "010-67891122", "北京市丰台区南三环西路16号", 0.95, 1},
    {"02", "金鼎酒楼", "赵敏", "010-88776655", "北京市西城区西单北大街120号", 0.95, 2},
    {"02", "O'Brien西餐厅", "Tom O'Brien", "010-64321098", "北京市朝阳区三里屯路19号", 1.0, 0},
    {"03", "城南第一中学食堂", "刘洋", "010-83335566", "北京市大兴区兴华大街二段3号", 0.9, 2},
    {"03", "星光科技有限公司", "陈静", "010-58889900", "北京市昌平区回龙观东大街338号", 0.92, 3},
};

// Rounds to two decimals, halves away from zero: 2.548 becomes 2.55.
double cents(double v)
{
    return std::round(v * 100.0) / 100.0;
}

// EAN-13 with its check digit, from a 12-digit body.
QString ean13(const QString &body)
{
    // The body must hold at least 12 ASCII digits. Weights alternate 1 and 3 from the left:
    // "690000100037" sums to 10 + 3 * 16 = 58, so the check digit is 2. The outer % 10 turns the
    // 10 of a sum ending in 0 into 0.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (body[i].unicode() - '0') * (i % 2 ? 3 : 1);
    return body + QChar(u'0' + (10 - sum % 10) % 10);
}

// Thrown by the run helpers and caught in fill, so the inserts need no error check of their own.
struct Failure
{
    QString text;
};

// For a prepared query with its values bound; after exec, addBindValue starts again at the first
// placeholder, so one query serves a whole loop.
void run(QSqlQuery &q)
{
    if (!q.exec())
        throw Failure{q.lastError().text()};
}

void run(QSqlDatabase &db, const char *sql)
{
    QSqlQuery q(db);
    if (!q.exec(QLatin1String(sql)))
        throw Failure{q.lastError().text()};
}

// Inserts a category tree; gives the id of each level code.
QHash<QString, qint64> insertCategories(QSqlDatabase &db, const char *table, const Category *first,
                                        const Category *last)
{
    QHash<QString, qint64> ids;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into %1 (parentid, name, levelcode, tablecode) values (?, ?, ?, ?)")
                  .arg(QLatin1String(table)));
    for (const Category *c = first; c != last; ++c) {
        const QString code = QString::fromLatin1(c->levelcode);
        // Cutting the last two digits gives the parent's code: "0101" looks up the id of "01". A
        // two-digit code has no parent and gets -1.
        q.addBindValue(code.size() > 2 ? ids.value(code.left(code.size() - 2)) : -1);
        q.addBindValue(QString::fromUtf8(c->name));
        q.addBindValue(code);
        q.addBindValue(code);
        run(q);
        // Must be read before the query runs again, as the id belongs to the latest insert.
        ids.insert(code, q.lastInsertId().toLongLong());
    }
    return ids;
}
} // namespace

// Opens no transaction of its own, so undoing the rows written before a failure is up to the
// caller. The error text is set only on failure, and error may be null.
bool DemoData::fill(QSqlDatabase db, QString *error)
{
    try {
        // Rows go before the categories they refer to. Everything in these tables is lost, not
        // just earlier demo rows.
        for (const char *sql : {"delete from aa_goods", "delete from aa_goodstype", "delete from aa_company",
                                "delete from aa_companytype"})
            run(db, sql);

        const QHash<QString, qint64> goodsTypes =
            insertCategories(db, "aa_goodstype", std::begin(kGoodsTypes), std::end(kGoodsTypes));
        QSqlQuery q(db);
        q.prepare(QStringLiteral(
            "insert into aa_goods (tablecode, name, goodsmodal, unit_name, barcode, price, price2, price3, "
            "price4,"
            " price5, price6, costprice, goodstypeid, useflag, remark, startdate, updatetime, updateop)"
            " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        const QDate firstDay(2023, 7, 1);
        // Counts the goods across all lines from 1; the code, price variation, barcode, dates and
        // stopped flag all derive from it, so inserting a line in the middle of kGoods changes
        // every goods after it.
        int n = 0;
        for (const GoodsLine &line : kGoods) {
            const QStringList specs = QString::fromUtf8(line.specs).split(u'|');
            for (const QString &name : QString::fromUtf8(line.names).split(u'|')) {
                for (int s = 0; s < specs.size(); ++s) {
                    ++n;
                    // Each larger pack adds 90% of the base price, and n adds 0 to 0.6 for
                    // variety. The second goods, with base 2.5 and s = 1, costs 2.5 * 1.9 + 0.2 =
                    // 4.95.
                    const double price = cents(line.price * (1 + 0.9 * s) + (n % 7) * 0.1);
                    // Spreads the days over July 1 to 30; the first goods gets 2023-07-02.
                    const QDate day = firstDay.addDays(n % 30);
                    // The values must be bound in the order of the columns in the insert above.
                    q.addBindValue(QStringLiteral("SP%1").arg(n, 4, 10, QChar(u'0')));
                    q.addBindValue(name);
                    q.addBindValue(specs[s]);
                    q.addBindValue(QString::fromUtf8(line.unit));
                    // "690" and nine padded digits make the 12-digit body; the first goods gives
                    // "690000100037".
                    q.addBindValue(ean13(QStringLiteral("690%1").arg(100000 + n * 37, 9, 10, QChar(u'0'))));
                    q.addBindValue(price);
                    // Fills price2 to price6, five factors for five columns; a price of 2.6 gives
                    // 2.55 for price2.
                    for (double factor : {0.98, 0.95, 0.92, 0.9, 0.85})
                        q.addBindValue(cents(price * factor));
                    q.addBindValue(cents(price * 0.7));
                    q.addBindValue(goodsTypes.value(QString::fromLatin1(line.levelcode)));
                    // Hits numbers 40, 80, 120 and 160.
                    q.addBindValue(n % 40 == 0 ? 1 : 0); // a few stopped goods
                    q.addBindValue(n == 1 ? QStringLiteral("人气商品👍") : QStringLiteral(""));
                    q.addBindValue(day.toString(QStringLiteral("yyyy-MM-dd")));
                    q.addBindValue(day.toString(QStringLiteral("yyyy-MM-dd")) +
                                   QStringLiteral(" 09:%1:00").arg(n % 60, 2, 10, QChar(u'0')));
                    q.addBindValue(QStringLiteral("管理员"));
                    run(q);
                }
            }
        }
        // 51 names in three packs and 4 names in four make 169 goods; a change to kGoods must be
        // matched in kGoodsCount. Checked only in builds with assertions on.
        Q_ASSERT(n == kGoodsCount);

        const QHash<QString, qint64> companyTypes =
            insertCategories(db, "aa_companytype", std::begin(kCompanyTypes), std::end(kCompanyTypes));
        q.prepare(QStringLiteral(
            "insert into aa_company (tablecode, name, companytypeid, linkman, phone, adr, disc,"
            " useprice, startdate, updatetime, updateop) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Customers are numbered afresh, from KH0001.
        n = 0;
        for (const Customer &c : kCustomers) {
            ++n;
            q.addBindValue(QStringLiteral("KH%1").arg(n, 4, 10, QChar(u'0')));
            q.addBindValue(QString::fromUtf8(c.name));
            q.addBindValue(companyTypes.value(QString::fromLatin1(c.levelcode)));
            q.addBindValue(QString::fromUtf8(c.linkman));
            q.addBindValue(QString::fromUtf8(c.phone));
            q.addBindValue(QString::fromUtf8(c.adr));
            q.addBindValue(c.disc);
            q.addBindValue(c.useprice);
            // The number doubles as the day in June, so kCustomers can hold at most 30 rows before
            // the dates stop being real ones.
            q.addBindValue(QStringLiteral("2023-06-%1").arg(n, 2, 10, QChar(u'0')));
            q.addBindValue(QStringLiteral("2023-06-%1 10:00:00").arg(n, 2, 10, QChar(u'0')));
            q.addBindValue(QStringLiteral("管理员"));
            run(q);
        }
    } catch (const Failure &f) {
        if (error)
            *error = f.text;
        return false;
    }
    return true;
}
