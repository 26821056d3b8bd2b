/*
 * Replaces a database's business rows with a fixed demo company: dictionaries, staff, goods,
 * customers, delivery notes, receipts and attachments. The rows come from constant tables that
 * refer to each other by position, which works because the tables are emptied and their keys
 * restarted first, so the nth row inserted gets the id n. DemoData::fill() runs the steps in order
 * of dependence, handing the goods and the saved notes on in memory to the steps that price or
 * charge them. A database error is thrown as a Failure from wherever it happens and turned into
 * fill()'s false and message. Amounts are worked out here with the client's rounding, so stored
 * totals, digit boxes and capitals agree with each other.
 */
#include "server/store/DemoData.h"

#include "core/sales/CalcSaleLine.h"
#include "core/sales/SaleLine.h"
#include "core/sales/SaleLineSettings.h"

#include "server/rules/KeptColumns.h"
#include "server/sql/SqlTokenizer.h"
#include "server/store/PasswordHash.h"
#include "server/store/ServerDatabase.h"
#include "server/store/ServerSettings.h"

#include <QDate>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>
#include <iterator>
#include <vector>

namespace {
// Ids are assigned by insertion order, not written into the staff rows, so the administrator must
// be the first row of aa_staff and the operator the second for these two constants to name them.
constexpr int kAdminId = DemoData::kAdminId;
constexpr int kOperatorId = DemoData::kOperatorId;
constexpr int kAccountSetId = DemoData::kAccountSetId;
constexpr int kGoodsCount = DemoData::kGoodsCount;

// Thrown by the helpers below and caught in DemoData::fill() alone, so the insert functions need
// no error returns of their own.
struct Failure
{
    QString text;
};

void run(QSqlQuery &q)
{
    if (!q.exec())
        throw Failure{q.lastError().text()};
}

// For statements without bound values. The first 60 characters of the SQL go into the message,
// since the driver's text alone does not tell which of the many statements failed.
void run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw Failure{q.lastError().text() + QStringLiteral(" (") + sql.left(60) + u')'};
}

// Literals holding Chinese text must pass through here: QLatin1String would read each UTF-8 byte
// as a character of its own. Plain ASCII ones may use either.
QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// One row as column names and values, bound in order: no value ever enters the SQL text.
using Row = QList<QPair<QString, QVariant>>;

// Builds "insert into t (a,b) values (?,?)" from the row and returns the new key. Table and column
// names are joined into the text as they are, so they must come from the literals of this code and
// not from data.
qint64 insertRow(QSqlDatabase &db, const QString &table, const Row &row)
{
    QStringList columns;
    QStringList marks;
    for (const auto &field : row) {
        columns.append(field.first);
        marks.append(QStringLiteral("?"));
    }
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns.join(u','), marks.join(u',')));
    for (const auto &field : row) {
        // A null QString would bind as NULL: texts are never NULL here.
        const QVariant &v = field.second;
        // Only a null string is replaced. An invalid QVariant() passes through and is stored as
        // NULL, which is how a note for a hand-typed customer gets no companyid.
        q.addBindValue(
            v.typeId() == QMetaType::QString && v.toString().isNull() ? QVariant(QStringLiteral("")) : v);
    }
    run(q);
    return q.lastInsertId().toLongLong();
}

// Rounds half away from zero as the client does, so demo figures equal what it computes.
double roundTo(double v, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double scaled = v * scale;
    // The extra 0.000000001 lifts products that binary arithmetic leaves a hair under a half:
    // 1.005 * 100 is 100.49999999999999, which plain 0.5 would cut to 100, while here it becomes
    // 101 and so 1.01. Negative values mirror this: -2.5 with no decimals gives -3.
    return std::trunc(scaled > 0 ? scaled + 0.500000001 : scaled - 0.500000001) / scale;
}

double cents(double v)
{
    return roundTo(v, 2);
}

QString amountText(double v)
{
    // Rounded by cents() before formatting, so the text follows the rule above and not the
    // formatter's own: 1.005 reads "1.01".
    return QString::number(cents(v), 'f', 2);
}

// The digit boxes of an amount, positions 0 (分) to 13 (仟亿 and above): the amount as
// "0.00" behind the currency sign; boxes left of the sign stay empty.
QStringList digitBoxes(const QString &amtunit, double amount)
{
    // With a one-character sign, 1234.50 becomes eight characters. Boxes 0 to 2 take the last
    // digit, the one before it and, stepping over the point, the 4; boxes 3 to 5 take 3, 2 and 1;
    // box 6 takes the sign and the others stay empty.
    const QString t = amtunit + amountText(amount);
    const qsizetype n = t.size();
    QStringList boxes;
    // The text always ends in a digit, the point and two decimals, so four characters are certain
    // and these three positions need no length test.
    boxes << t.mid(n - 1, 1) << t.mid(n - 2, 1) << t.mid(n - 4, 1);
    for (int p = 3; p <= 12; ++p)
        boxes << (n >= p + 2 ? t.mid(n - 2 - p, 1) : QString());
    // The last box takes whatever lies left of box 12, several characters if need be, so a long
    // amount loses nothing. With 15 characters it holds just the first.
    boxes << (n >= 15 ? t.left(n - 14) : QString());
    return boxes;
}

// In the order digitBoxes() returns its boxes, lowest place first. Both have 14 entries, the count
// addDigits() loops over.
const char *const kDigitColumns[] = {"f1",  "j1",  "y1",  "s1",  "b1",  "q1",  "w1",
                                     "sw1", "bw1", "qw1", "yy1", "sy1", "by1", "qy1"};

// Appends the 14 box columns to a bill's head or line. Call it once for a row, as a second call
// would name the same columns again.
void addDigits(Row &row, const QString &amtunit, double amount)
{
    const QStringList boxes = digitBoxes(amtunit, amount);
    for (int i = 0; i < 14; ++i)
        row.append({QLatin1String(kDigitColumns[i]), boxes[i]});
}

// The amount in Chinese capitals (大写金额), written the way the client's saves write it.
QString capitalAmount(double amount)
{
    static const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    // Indexed by place, counted from 1 at the ones; entry 0 closes an amount without a fraction.
    // Places 5, 9, 13 and 17 name whole groups of four digits, the others a place within its
    // group.
    static const QStringList units = {utf8("整"), utf8("元"), utf8("拾"),  utf8("佰"),   utf8("仟"),
                                      utf8("万"), utf8("拾"), utf8("佰"),  utf8("仟"),   utf8("亿"),
                                      utf8("拾"), utf8("佰"), utf8("仟"),  utf8("万亿"), utf8("拾"),
                                      utf8("佰"), utf8("仟"), utf8("亿亿")};
    QString t = amountText(amount);
    QString out;
    // The minus sign is taken off before the digits are split, since each remaining character is
    // turned into an index into the digit names.
    if (t.startsWith(u'-')) {
        out += utf8("负");
        t.remove(0, 1);
    }
    const QString integer = t.section(u'.', 0, 0);
    const QString fraction = t.section(u'.', 1, 1);
    // The units end at place 17, so a longer whole part gives an empty text instead of reading
    // past them.
    if (integer.size() > 17 || fraction.size() != 2)
        return {};
    const bool noFraction = fraction == QLatin1String("00");
    const bool zeroInteger = integer == QLatin1String("0");
    // Set while zeros inside a group have been passed but not yet written. A run of them is
    // written as a single 零, and only if another digit follows in the same group: 10050 gives
    // 壹万零伍拾元整.
    bool zeroPending = false;
    const int n = int(integer.size());
    for (int i = 0; i < n; ++i) {
        const int p = n - i;
        const int d = integer[i].unicode() - '0';
        // True at places 1, 5, 9, 13 and 17, whose units (元, 万, 亿 and up) may have to be written
        // even where the digit there is zero.
        const bool closesGroup = (p - 1) % 4 == 0;
        if (d == 0 && !closesGroup) {
            zeroPending = true;
        } else if (d == 0) {
            // A whole part of 0 is spoken only when there is no fraction either: 0.00 gives 零元整,
            // but 0.50 gives just 伍角.
            if (zeroInteger) {
                if (noFraction)
                    out += utf8("零元");
            } else if (p == 1) {
                // The ones place always writes 元, whatever zeros precede it: 10.00 gives 壹拾元整.
                out += units[1];
            } else {
                // A group's unit is written only if one of the three digits before it in the group
                // is not zero. 200000 gives 贰拾万元整, while 100000000 skips its empty 万 group and
                // gives 壹亿元整. The test k >= 0 serves a leading group of fewer than four digits.
                bool above = false;
                for (int k = i - 3; k < i; ++k)
                    if (k >= 0 && integer[k] != u'0')
                        above = true;
                if (above)
                    out += units[p];
            }
            // Zeros at the end of a group are covered by its unit and must not leak into the next
            // one: 105000 gives 壹拾万伍仟元整, with no 零.
            zeroPending = false;
        } else {
            if (zeroPending)
                out += digits[0];
            zeroPending = false;
            out += digits[d];
            out += units[p];
        }
    }
    if (noFraction)
        return out + units[0];
    const int jiao = fraction[0].unicode() - '0';
    const int fen = fraction[1].unicode() - '0';
    // The fraction is not "00" here, so a zero first digit means the second is not zero. 12.05
    // then needs a 零, giving 壹拾贰元零伍分, while 0.05 has nothing before it and gives 伍分.
    if (jiao != 0)
        out += digits[jiao] + utf8("角");
    else if (!zeroInteger)
        out += digits[0];
    if (fen != 0)
        out += digits[fen] + utf8("分");
    return out;
}

// ---------------------------------------------------------------------------------------
// Base data

struct Category
{
    // Three characters for each level in the tables below, so "001002" lies under "001".
    // insertCategories() relies on that width to find the parent.
    const char *levelcode;
    const char *name;
    const char *namecode;
};

// Level codes: two digits per level, so a parent's code is a prefix of its children's.
const Category kGoodsTypes[] = {
    {"001", "饮料", "YL"},          {"001001", "碳酸饮料", "TSYL"}, {"001002", "茶饮料", "CYL"},
    {"001003", "饮用水", "YYS"},    {"002", "食品", "SP"},          {"002001", "饼干糕点", "BGGD"},
    {"002002", "方便食品", "FBSP"}, {"002003", "糖果", "TG"},       {"003", "粮油调味", "LYDW"},
    {"003001", "食用油", "SYY"},    {"003002", "调味品", "DWP"},    {"004", "日用百货", "RYBH"},
    {"004001", "纸品", "ZP"},       {"004002", "洗护用品", "XHYP"}, {"005", "办公文具", "BGWJ"},
    {"005001", "书写工具", "SXGJ"}, {"005002", "纸本", "ZB"},
};

// Stands for every combination of its names and its specs: five names in three sizes make fifteen
// goods. insertGoods() does the expansion.
struct GoodsLine
{
    const char *levelcode; // the category
    const char *unit;
    const char *specs; // pack sizes, "|"-separated: one goods each
    // Larger packs are derived from it by position in specs, so the specs must run from small to
    // large.
    double price;      // of the smallest pack
    const char *names; // "|"-separated
    // Parallel to names, one code for each name in the same order; the sizes of one name share its
    // code.
    const char *namecodes;
};

// The order fixes the goods ids: sizes run fastest, then names, then lines, so 1 to 3 are the
// first name's three sizes and 16 opens the second line. The twelve lines make 169 goods. Adding a
// name or size anywhere but at the very end shifts the later ids, which kSales and the agreed
// prices quote as plain numbers.
const GoodsLine kGoods[] = {
    {"001001", "瓶", "330ml罐装|500ml瓶装|2L瓶装", 2.5, "可乐|柠檬汽水|橙味汽水|苏打水|姜汁汽水",
     "KL|NMQS|CWQS|SDS|JZQS"},
    {"001002", "瓶", "250ml利乐包|500ml瓶装|1L瓶装", 3, "冰红茶|绿茶|乌龙茶|茉莉花茶|柠檬茶",
     "BHC|LC|WLC|MLHC|NMC"},
    {"001003", "瓶", "350ml|550ml|1.5L|5L桶装", 1.5, "纯净水|矿泉水|天然山泉水|弱碱性水",
     "CJS|KQS|TRSQS|RJXS"},
    {"002001", "袋", "100g|200g|400g礼盒", 4.5, "苏打饼干|夹心饼干|蛋黄派|威化饼干|曲奇饼干",
     "SDBG|JXBG|DHP|WHBG|QQBG"},
    {"002002", "包", "单包|五连包|桶装", 3.5, "红烧牛肉面|酸菜牛肉面|鲜虾鱼板面|自热米饭",
     "HSNRM|SCNRM|XXYBM|ZRMF"},
    {"002003", "袋", "50g|150g|500g", 5, "奶糖|水果硬糖|薄荷糖|巧克力", "NT|SGYT|BHT|QKL"},
    {"003001", "桶", "900ml|1.8L|5L", 18, "花生油|大豆油|菜籽油|玉米油", "HSY|DDY|CZY|YMY"},
    {"003002", "瓶", "500ml|800ml|1.9L", 6.8, "生抽酱油|老抽酱油|香醋|蚝油|料酒|芝麻油",
     "SCJY|LCJY|XC|HY|LJ|ZMY"},
    {"004001", "包", "单包|10包装|整箱", 3, "抽纸|卷纸|手帕纸|湿巾", "CZ|JZ|SPZ|SJ"},
    {"004002", "瓶", "200ml|500ml|1L", 12.5, "洗发水|沐浴露|洗衣液|洗洁精|护手霜", "XFS|MYL|XYY|XJJ|HSS"},
    {"005001", "支", "黑色|蓝色|红色", 1.5, "中性笔|圆珠笔|铅笔|记号笔|荧光笔", "ZXB|YZB|QB|JHB|YGB"},
    {"005002", "本", "A5|B5|A4", 4, "笔记本|作业本|便利贴|复印纸", "BJB|ZYB|BLT|FYZ"},
};

// What insertGoods() wrote for one goods, kept in memory so that the notes' lines can copy it
// without reading it back.
struct GoodsRow
{
    qint64 id = 0;
    QString tablecode;
    QString name;
    QString goodsmodal;
    QString unit;
    QString barcode;
    QString store;
    // Entry 0 is the basic price and the other five are graded down from it. A customer's useprice
    // is the index into this array.
    double prices[6] = {};
    double costprice = 0;
};

const Category kCompanyTypes[] = {
    {"001", "超市", "CS"},
    {"002", "餐饮", "CY"},
    {"003", "单位客户", "DWKH"},
};

struct Customer
{
    // Must be one of the codes in kCompanyTypes; an unknown one would be looked up as type id 0.
    const char *levelcode;
    const char *name;
    const char *namecode;
    const char *linkman;
    const char *phone;
    const char *adr;
    const char *area;
    // A factor on the price, not a percentage taken off: 0.95 means the customer pays 95%. It
    // applies on top of the price level chosen by useprice.
    double disc;
    // 0 to 5, used unchecked as an index into GoodsRow::prices.
    int useprice;
};

// One name holds a single quote on purpose: conditions must double it.
const Customer kCustomers[] = {
    {"001", "华联超市（朝阳店）", "HLCS（CYD）", "张伟", "010-65001234", "北京市朝阳区建国路88号", "朝阳区",
     1.0, 0},
    {"001", "好邻居便利店", "HLJBLD", "李娜", "010-62223344", "北京市海淀区中关村大街27号", "海淀区", 1.0, 0},
    {"001", "家家福超市", "JJFCS", "孙丽", "010-84567788", "北京市东城区和平里北街6号", "东城区", 0.98, 1},
    {"002", "老王川菜馆", "LWCCG", "王强", "010-67891122", "北京市丰台区南三环西路16号", "丰台区", 0.95, 1},
    {"002", "金鼎酒楼", "JDJL", "赵敏", "010-88776655", "北京市西城区西单北大街120号", "西城区", 0.95, 2},
    {"002", "O'Brien西餐厅", "O'BrienXCT", "Tom O'Brien", "010-64321098", "北京市朝阳区三里屯路19号",
     "朝阳区", 1.0, 0},
    {"003", "城南第一中学食堂", "CNDYZXST", "刘洋", "010-83335566", "北京市大兴区兴华大街二段3号", "大兴区",
     0.9, 2},
    {"003", "星光科技有限公司", "XGKJYXGS", "陈静", "010-58889900", "北京市昌平区回龙观东大街338号", "昌平区",
     0.92, 3},
};

struct Entry
{
    const char *name;
    const char *namecode;
    int defaultflag;
    // 1 marks an entry as stopped, as it does for goods and account sets.
    int useflag;
};

// The dictionary tables share the same four columns, so one loop in insertDictionaries() fills
// them all and a further table needs only an entry below.
struct Dictionary
{
    const char *table;
    // The list refers to its entries without owning them. They last because the tables are written
    // out at namespace scope; do not build such an object from a temporary list and keep it.
    std::initializer_list<Entry> entries;
};

const Dictionary kDictionaries[] = {
    {"aa_carea",
     {{"朝阳区", "CYQ", 0, 0},
      {"海淀区", "HDQ", 0, 0},
      {"东城区", "DCQ", 0, 0},
      {"西城区", "XCQ", 0, 0},
      {"丰台区", "FTQ", 0, 0},
      {"大兴区", "DXQ", 0, 0},
      {"昌平区", "CPQ", 0, 0}}},
    {"aa_texture", {{"塑料", "SL", 0, 0}, {"玻璃", "BL", 0, 0}, {"纸质", "ZZ", 0, 0}, {"金属", "JS", 0, 0}}},
    {"aa_parea", {{"北京", "BJ", 1, 0}, {"上海", "SH", 0, 0}, {"广东", "GD", 0, 0}, {"山东", "SD", 0, 0}}},
    {"aa_unit",
     {{"瓶", "P", 0, 0},
      {"袋", "D", 0, 0},
      {"包", "B", 0, 0},
      {"桶", "T", 0, 0},
      {"支", "Z", 0, 0},
      {"本", "B", 0, 0},
      {"箱", "X", 0, 0}}},
    {"aa_brand", {{"华联优选", "HLYX", 0, 0}, {"清泉", "QQ", 0, 0}, {"金穗", "JS", 0, 0}}},
    {"aa_color", {{"红色", "HS", 0, 0}, {"蓝色", "LS", 0, 0}, {"黑色", "HS", 0, 0}, {"白色", "BS", 0, 0}}},
    {"aa_store", {{"一号仓库", "YHCK", 1, 0}, {"二号仓库", "EHCK", 0, 0}, {"门店仓", "MDC", 0, 0}}},
    {"aa_packingtype", {{"纸箱", "ZX", 0, 0}, {"塑料袋", "SLD", 0, 0}, {"散装", "SZ", 0, 0}}},
    {"aa_approvalno",
     {{"SC11111010500123", "SC11111010500123", 0, 0}, {"SC12244011300456", "SC12244011300456", 0, 0}}},
    {"aa_batchno", {{"20230801", "20230801", 1, 0}, {"20230815", "20230815", 0, 0}}},
    {"aa_deliverytype", {{"送货上门", "SHSM", 1, 0}, {"客户自提", "KHZT", 0, 0}, {"物流托运", "WLTY", 0, 0}}},
    {"aa_carno",
     {{"京A·12345", "JA·12345", 1, 0}, {"京B·67890", "JB·67890", 0, 0}, {"京C·00001", "JC·00001", 0, 1}}},
    {"aa_chargetype",
     {{"现金", "XJ", 1, 0}, {"银行转账", "YXZZ", 0, 0}, {"微信支付", "WXZF", 0, 0}, {"支付宝", "ZFB", 0, 0}}},
    {"aa_invoice",
     {{"不开票", "BKP", 1, 0}, {"增值税普通发票", "ZZSPTFP", 0, 0}, {"增值税专用发票", "ZZSZYFP", 0, 0}}},
    {"aa_printway", {{"默认打印机", "MRDYJ", 1, 0}, {"针式打印机（三联）", "ZSDYJ（SL）", 0, 0}}},
    {"aa_house", {{"北京总仓", "BJZC", 1, 0}, {"天津分仓", "TJFC", 0, 0}}},
};

// Kept apart from the dictionaries because its table takes a typeflag and is given no useflag.
struct Remark
{
    const char *name;
    const char *namecode;
    int typeflag;
    int defaultflag;
};

const Remark kRemarks[] = {
    {"货到付款", "HDFK", 0, 1}, {"月结客户", "YJKH", 0, 0},    {"请当面点清", "QDMDQ", 0, 0},
    {"赠品", "ZP", 1, 0},       {"易碎品轻放", "YSPQF", 1, 0},
};

// ---------------------------------------------------------------------------------------
// Staff

struct Department
{
    const char *name;
    const char *namecode;
    const char *controller;
    const char *billmark;
};

// The position, counted from 1, is the departmentid that kOtherStaff and the operator's row refer
// to. The first entry is also the department named on the bills.
const Department kDepartments[] = {
    {"销售部", "XSB", "王建国", "XS"},
    {"财务部", "CWB", "刘芳", "CW"},
    {"仓储部", "CCB", "孙悦", "CC"},
};

// The staff after the administrator and the operator, whose names are the settings'.
struct Staff
{
    const char *name;
    const char *namecode;
    const char *sex;
    int department; // 1-based, 0 none
    // One flag for each role a bill can name: supervisor, accountant, collector and salesman. The
    // people the bills name have the matching flag set below. A useflag of 1 means the person has
    // left, and insertStaff() then writes a leaving date too.
    int zg, kj, sk, ywy, useflag;
    const char *job;
};

// These follow the administrator and the operator, so they get the ids 3 to 8 in this order. The
// constants after the table depend on it.
const Staff kOtherStaff[] = {
    {"王建国", "WJG", "男", 1, 1, 0, 0, 0, 0, "销售经理"},
    {"刘芳", "LF", "女", 2, 0, 1, 0, 0, 0, "会计"},
    {"陈晨", "CC", "女", 2, 0, 0, 1, 0, 0, "出纳"},
    {"李强", "LQ", "男", 1, 0, 0, 0, 1, 0, "业务员"},
    {"赵磊", "ZL", "男", 1, 0, 0, 0, 1, 0, "业务员"},
    {"孙悦", "SY", "女", 3, 0, 0, 1, 0, 1, "仓管员"}, // has left
};
// Subtract 3 from such an id for the index into kOtherStaff: the salesmen 6 and 7 are entries 3
// and 4.
constexpr int kSupervisor = 3; // staffids of the staff above
constexpr int kAccountant = 4;
constexpr int kCollector = 5;
constexpr int kSalesmen[] = {6, 7};

// ---------------------------------------------------------------------------------------
// Bills

struct DemoSaleLine
{
    // From 1; insertSales() finds the goods at this index less one in insertGoods()'s result.
    int goodsid;
    double qty;
    double d_weight = 0;         // unit weight, for notes priced by weight
    const char *goodsmodal = ""; // the size written on the line, for notes priced by area
    double fuserdef1 = 0;        // the pieces per pack of notes priced by formula
};

// One delivery note. Only the choices are written here; prices, tax, totals, texts and times are
// worked out from them in insertSales().
struct Sale
{
    int day;      // of August 2023
    int customer; // companyid; 0 for a customer typed by hand
    // 0 pending, 1 audited, 2 void. The state also decides which time column is filled and which
    // log rows are written.
    int state;
    bool roundOff; // the odd fraction taken off as discount
    // A fraction, so 0.13 stands for 13%. The tax is added on top of the discounted amount.
    double taxrate;
    std::initializer_list<DemoSaleLine> lines;
    // The amount basis the lines were computed with (the account set's calcflag then):
    // 0 quantity, 1 total weight, 2 area from the size, 3 the formula of kDemoAmountFormula.
    int calcflag = 0;
    // Left null, the note gets a standard remark chosen by its state.
    const char *remark = nullptr;
};

// The formulas given to CalcSaleLine() for the notes by area and by formula. For a size of
// "1200*600" the first comes to 720000 / 1000000 = 0.72.
const char kDemoAreaFormula[] = "规格尺寸/1000000";
const char kDemoAmountFormula[] = "数量*参数1*单价";

// The position, counted from 1, is at once the saleid, the serial in the bill number and the
// number kCharges refers to. Add new notes at the end, or the receipts will point at others. No
// line uses goods whose id is a multiple of 40, as insertGoods() marks those stopped.
const Sale kSales[] = {
    {1, 1, 1, false, 0, {{1, 24}, {6, 12}, {16, 10}}},
    {2, 2, 1, false, 0, {{4, 20}, {47, 15}}},
    {3, 4, 1, true, 0, {{100, 5}, {104, 6}, {110, 2}}},
    {4, 2, 1, false, 0, {{61, 30}, {65, 20}}},
    {5, 5, 1, false, 0, {{121, 4}, {124, 8}, {127, 3}}},
    {7, 3, 0, false, 0, {{31, 10}, {35, 10}}},
    {8, 7, 1, true, 0, {{88, 50}, {91, 40}, {94, 30}, {97, 20}}},
    {9, 8, 0, false, 0.13, {{139, 100}, {142, 50}}},
    {10, 6, 2, false, 0, {{2, 12}}},
    {11, 1, 1, false, 0, {{13, 48}, {18, 24}}},
    {12, 0, 0, false, 0, {{112, 3}}},
    {12, 5, 2, false, 0, {{125, 6}, {126, 6}}},
    // Lines priced by weight, by area and by formula, so each amount basis has lines to show.
    {20, 2, 0, false, 0, {{61, 30, 0.55}, {65, 20, 1.25}}, 1, "按重量计价"},
    {21, 8, 0, false, 0.13, {{70, 10, 0, "1200*600"}, {72, 25, 0, "600*600"}, {74, 4}}, 2, "按面积计价"},
    {22, 7, 0, false, 0, {{88, 5, 0, "", 12}, {91, 3, 0, "", 24}}, 3, "按箱计价"},
};
// The count is published in the header, so adding or removing a note must change both or the build
// stops here.
static_assert(std::size(kSales) == DemoData::kSaleCount);
// The name on a note whose customer is 0. Such a note has no companyid and its contact fields stay
// empty.
const char kTypedCustomer[] = "散客（王先生）";

// A receipt states a share, not a sum: the amount follows from what insertSales() computed, so
// changing a price needs no change here.
struct ChargeLine
{
    int sale;        // 1-based index into kSales
    double fraction; // of what the note owes
};

struct Charge
{
    int day;
    int customer;
    int state;
    const char *chargetype;
    std::initializer_list<ChargeLine> lines;
};

// Each receipt names audited notes of its own customer only: notes 2 and 4 both belong to customer
// 2. Keep to this when adding one, since nothing checks it.
const Charge kCharges[] = {
    {15, 1, 1, "现金", {{1, 1.0}}},
    {16, 2, 1, "银行转账", {{2, 1.0}, {4, 0.4}}},
    {18, 5, 0, "微信支付", {{5, 0.5}}},
};
static_assert(std::size(kCharges) == DemoData::kChargeCount);

QString dayText(int day)
{
    return QDate(2023, 8, day).toString(QStringLiteral("yyyy-MM-dd"));
}

// For example "SH-20230801-0001". The serial is padded to four digits and runs on from day to day;
// notes and receipts count separately, each under its own mark.
QString billCode(const char *mark, int day, int serial)
{
    return QStringLiteral("%1-%2-%3")
        .arg(QLatin1String(mark), QDate(2023, 8, day).toString(QStringLiteral("yyyyMMdd")))
        .arg(serial, 4, 10, QChar(u'0'));
}

// EAN-13 with its check digit, from a 12-digit body.
QString ean13(const QString &body)
{
    // Digits at odd indexes count three times and the check digit fills the sum up to a multiple
    // of ten. The first goods' body 690000100037 sums to 58, so its check digit is 2. The outer %
    // 10 turns a 10 into 0 when the sum is already a multiple.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (body[i].unicode() - '0') * (i % 2 ? 3 : 1);
    return body + QChar(u'0' + (10 - sum % 10) % 10);
}

// ---------------------------------------------------------------------------------------

// Inserts a category tree; gives the id of each level code.
QHash<QString, qint64> insertCategories(QSqlDatabase &db, const QString &table, const Category *first,
                                        const Category *last)
{
    QHash<QString, qint64> ids;
    for (const Category *c = first; c != last; ++c) {
        const QString code = QString::fromLatin1(c->levelcode);
        // Cutting the last three characters gives the parent's code: "001002" looks up "001". The
        // parent must therefore stand earlier in the table, as a code not yet inserted would yield
        // 0. Top categories get -1.
        const qint64 parent = code.size() > 3 ? ids.value(code.left(code.size() - 3)) : -1;
        ids.insert(code, insertRow(db, table,
                                   {{QStringLiteral("parentid"), parent},
                                    {QStringLiteral("name"), utf8(c->name)},
                                    {QStringLiteral("namecode"), QLatin1String(c->namecode)},
                                    {QStringLiteral("levelcode"), code},
                                    {QStringLiteral("tablecode"), code}}));
    }
    return ids;
}

// The business tables, emptied before the demo rows go in; their keys start again at 1.
// A bill goes before its lines, which go with it whatever its state.
const char *const kTables[] = {
    "ss_charge",          "ss_chargedetail", "ss_sale",       "ss_saledetail", "xt_log",
    "aa_picfile",         "xt_filestore",    "aa_goodsprice", "aa_goods",      "aa_goodstype",
    "aa_company",         "aa_companytype",  "oa_callboard",  "oa_note",       "aa_stafflvcfg",
    "xt_authoritydetail", "xt_loginuser",    "aa_staff",      "aa_department", "aa_carea",
    "aa_texture",         "aa_parea",        "aa_unit",       "aa_brand",      "aa_color",
    "aa_store",           "aa_packingtype",  "aa_approvalno", "aa_batchno",    "aa_deliverytype",
    "aa_carno",           "aa_chargetype",   "aa_invoice",    "aa_remark",     "aa_printway",
    "aa_house",           "xt_sysinfo",      "xt_userinfo",   "xt_accountset", "xt_billconfig",
    "xt_printcfg",
};

void clearTables(QSqlDatabase &db)
{
    for (const char *table : kTables)
        run(db, QStringLiteral("delete from ") + QLatin1String(table));
    // Deleting rows does not reset SQLite's autoincrement counters, which live in sqlite_sequence.
    // Without this step a second fill would number goods and staff on from the first one's, and
    // all references by position would miss.
    QSqlQuery q(db);
    q.prepare(QStringLiteral("delete from sqlite_sequence where name = ?"));
    for (const char *table : kTables) {
        // The statement is prepared once and run for each table; after each run, binding starts
        // again at the first placeholder.
        q.addBindValue(QLatin1String(table));
        run(q);
    }
}

// The settings and bill-number rules every new account set starts with: the schema's own
// insert statements, run again.
void insertSchemaDefaults(QSqlDatabase &db)
{
    // Reading the defaults from the schema keeps them in one place. They have to be run again
    // because clearTables() has just emptied both tables.
    for (const QString &statement : ServerDatabase::schemaStatements()) {
        QStringList words;
        for (const SqlTokenizer::Token &t : SqlTokenizer::tokenize(statement)) {
            if (t.kind == SqlTokenizer::Kind::Comment)
                continue;
            // Three words are enough to recognise a statement, comments not counted, so a comment
            // before or inside the head does no harm.
            words.append(t.value().toLower());
            if (words.size() == 3)
                break;
        }
        // Matches exactly "insert into" one of the two tables. A default written as "insert or
        // ignore into" would not be recognised, since its second word differs.
        if (words.size() == 3 && words[0] == QLatin1String("insert") && words[1] == QLatin1String("into") &&
            (words[2] == QLatin1String("xt_accountset") || words[2] == QLatin1String("xt_billconfig")))
            run(db, statement);
    }
}

QString settingValue(QSqlDatabase &db, const char *key)
{
    QSqlQuery q(db);
    // Takes the row of the lowest accountsetid if a key occurs more than once. A missing key gives
    // an empty text, not an error.
    q.prepare(QStringLiteral("select cfgvalues from xt_accountset where cfgkey = ? and typeflag = 0 "
                             "order by accountsetid limit 1"));
    q.addBindValue(QLatin1String(key));
    run(q);
    return q.next() ? q.value(0).toString() : QString();
}

void insertLog(QSqlDatabase &db, int billid, int logflag, int opid, const QString &when,
               const QString &billcode, const QString &content)
{
    // The callers pass logflag 2 for delivery notes and 3 for receipts; it tells which table
    // billid belongs to, since both count from 1.
    insertRow(db, QStringLiteral("xt_log"),
              {{QStringLiteral("billid"), billid},
               {QStringLiteral("logflag"), logflag},
               {QStringLiteral("loginflag"), 0},
               {QStringLiteral("opid"), opid},
               {QStringLiteral("opdate"), when},
               {QStringLiteral("billcode"), billcode},
               {QStringLiteral("opcontent"), content}});
}

// One column of a grid as the operator has set it up. Its place in the list becomes its place in
// the grid.
struct GridColumn
{
    const char *field;
    const char *caption;
    int width;
    // Columns with editor 4 are stored with two decimal places, the others with none.
    int editor; // d_colproperties
    const char *format;
    int footerKind; // 4 none, 5 sum
    // A hidden column still gets its row, with the show flag off, so it keeps its caption, width
    // and place.
    bool shown;
};

struct Grid
{
    const char *name;
    std::initializer_list<GridColumn> columns;
};

// Column settings of the operator's own for a few grids (the others use the defaults).
const Grid kGrids[] = {
    {"产品目录主项",
     {{"tablecode", "产品编号", 100, 0, "", 4, true},
      {"name", "产品名称", 160, 0, "", 4, true},
      {"goodsmodal", "规格型号", 120, 0, "", 4, true},
      {"unit_name", "单位", 60, 0, "", 4, true},
      {"price", "单价1", 80, 4, "#.##########", 4, true},
      {"by_goodstype", "类别", 100, 0, "", 4, true},
      {"useflag", "停用标志", 70, 2, "", 4, true},
      {"barcode", "条码", 120, 0, "", 4, false}}},
    {"送货查询主项",
     {{"billcode", "单据编号", 150, 0, "", 1, true},
      {"billdate", "送货日期", 100, 6, "", 4, true},
      {"by_companyname", "客户名称", 180, 0, "", 4, true},
      {"factamt", "实际金额", 100, 4, "#.####", 5, true},
      {"d_rveamt", "未收金额", 100, 4, "#.####", 5, true},
      {"billstate", "单据状态", 80, 3, "", 4, true},
      {"printqty", "打印状态", 80, 3, "", 4, true},
      {"op_name", "开单人", 80, 0, "", 4, true}}},
    {"送货查询明细1",
     {{"tablecode", "产品编号", 100, 0, "", 4, true},
      {"name", "产品名称", 160, 0, "", 4, true},
      {"goodsmodal", "规格型号", 120, 0, "", 4, true},
      {"unit_name", "单位", 60, 0, "", 4, true},
      {"qty", "数量", 80, 4, "#.##", 5, true},
      {"price", "单价", 80, 4, "#.##########", 4, true},
      {"amt", "金额", 100, 4, "#.####", 5, true},
      {"d_remark", "说明", 150, 8, "", 4, true}}},
};

// The staff whose names bills carry.
QString supervisorName()
{
    return utf8(kOtherStaff[kSupervisor - 3].name);
}

QString accountantName()
{
    return utf8(kOtherStaff[kAccountant - 3].name);
}

QString collectorName()
{
    return utf8(kOtherStaff[kCollector - 3].name);
}

QString salesDepartment()
{
    // The notes and receipts carry names as text, not ids, so these helpers return exactly what
    // the staff and department rows hold.
    return utf8(kDepartments[0].name);
}

// Account sets and the company.
void insertAccountSets(QSqlDatabase &db)
{
    // The ids are written out here, unlike in most tables, because kAccountSetId is a published
    // constant.
    insertRow(db, QStringLiteral("xt_sysinfo"),
              {{QStringLiteral("sysinfoid"), kAccountSetId},
               {QStringLiteral("accountname"), utf8("演示账套")},
               {QStringLiteral("useflag"), 0},
               {QStringLiteral("remark"), utf8("送货单管理系统演示数据")},
               {QStringLiteral("createdate"), QStringLiteral("2023-06-01")}});
    // A second set with useflag 1, so that a stopped account set is among the data as well.
    insertRow(db, QStringLiteral("xt_sysinfo"),
              {{QStringLiteral("sysinfoid"), kAccountSetId + 1},
               {QStringLiteral("accountname"), utf8("2022年度账套")},
               {QStringLiteral("useflag"), 1},
               {QStringLiteral("remark"), utf8("已停用的上年账套")},
               {QStringLiteral("createdate"), QStringLiteral("2022-01-01")}});
    insertRow(db, QStringLiteral("xt_userinfo"),
              {{QStringLiteral("reg_name"), utf8("北京华商配送有限公司")},
               {QStringLiteral("reg_linkman"), utf8("王建国")},
               {QStringLiteral("reg_tel"), QStringLiteral("010-88886666")},
               {QStringLiteral("reg_fax"), QStringLiteral("010-88886667")},
               {QStringLiteral("reg_adr"), utf8("北京市朝阳区望京东路1号")},
               {QStringLiteral("reg_zip"), QStringLiteral("100102")}});
}

void insertDictionaries(QSqlDatabase &db)
{
    for (const Dictionary &d : kDictionaries)
        for (const Entry &e : d.entries)
            insertRow(db, QLatin1String(d.table),
                      {{QStringLiteral("name"), utf8(e.name)},
                       {QStringLiteral("namecode"), utf8(e.namecode)},
                       {QStringLiteral("defaultflag"), e.defaultflag},
                       {QStringLiteral("useflag"), e.useflag}});
    for (const Remark &r : kRemarks)
        insertRow(db, QStringLiteral("aa_remark"),
                  {{QStringLiteral("name"), utf8(r.name)},
                   {QStringLiteral("namecode"), utf8(r.namecode)},
                   {QStringLiteral("typeflag"), r.typeflag},
                   {QStringLiteral("defaultflag"), r.defaultflag}});
}

// Departments and staff. The administrator has no department and no rights of his own:
// his role passes every check.
void insertStaff(QSqlDatabase &db, const ServerSettings &settings)
{
    // Departments go in before the staff, whose departmentid counts them from 1.
    for (const Department &d : kDepartments)
        insertRow(db, QStringLiteral("aa_department"),
                  {{QStringLiteral("name"), utf8(d.name)},
                   {QStringLiteral("namecode"), QLatin1String(d.namecode)},
                   {QStringLiteral("controller"), utf8(d.controller)},
                   {QStringLiteral("billmark"), QLatin1String(d.billmark)}});
    // A proper password hash is slow by design. The settings can ask for the minimal cost where a
    // quick fill matters more.
    const PasswordHash::Cost cost =
        settings.cheapDemoHashes ? PasswordHash::Cost::Minimal : PasswordHash::Cost::Interactive;
    const QString adminHash = PasswordHash::make(settings.adminPassword, cost);
    const QString operatorHash = PasswordHash::make(settings.operatorPassword, cost);
    // An empty hash signals failure. It must stop the fill, or an account would be stored without
    // a usable password hash.
    if (adminHash.isEmpty() || operatorHash.isEmpty())
        throw Failure{QStringLiteral("Cannot hash the demo passwords")};
    const QString created = QStringLiteral("2023-06-01");
    const QString saved = QStringLiteral("2023-06-01 08:00:00");
    // The columns common to all staff. The number n goes into the staff code and the phone, so 3
    // gives YG0003 and 13800130003, and should equal the id the row is about to receive.
    auto staffRow = [&](int n, const QString &name, const QString &namecode) {
        return Row{{QStringLiteral("tablecode"), QStringLiteral("YG%1").arg(n, 4, 10, QChar(u'0'))},
                   {QStringLiteral("name"), name},
                   {QStringLiteral("namecode"), namecode},
                   {QStringLiteral("phone"), QStringLiteral("1380013%1").arg(n, 4, 10, QChar(u'0'))},
                   {QStringLiteral("entrydate"), QStringLiteral("2022-03-01")},
                   {QStringLiteral("startdate"), created},
                   {QStringLiteral("updatetime"), saved},
                   {QStringLiteral("updateopid"), kAdminId}};
    };
    // Must be the first insert into aa_staff, and the operator's the second. The empty third
    // argument is stored as an empty text, not as NULL.
    Row admin = staffRow(kAdminId, settings.adminName, QString());
    admin << QPair<QString, QVariant>{QStringLiteral("job"), utf8("系统管理员")}
          << QPair<QString, QVariant>{QStringLiteral("gly_flag"), 1}
          << QPair<QString, QVariant>{QStringLiteral("loginflag_p"), 1}
          << QPair<QString, QVariant>{QStringLiteral("loginflag_m"), 1}
          << QPair<QString, QVariant>{QStringLiteral("pwdhash"), adminHash};
    insertRow(db, QStringLiteral("aa_staff"), admin);
    Row op = staffRow(kOperatorId, settings.operatorName, QString());
    // The operator gets only one of the two login flags the administrator has. The departmentid
    // and printwayid of 1 refer to the first department and to the first entry of aa_printway,
    // which insertDictionaries() has already written.
    op << QPair<QString, QVariant>{QStringLiteral("job"), utf8("开单员")}
       << QPair<QString, QVariant>{QStringLiteral("sex"), utf8("男")}
       << QPair<QString, QVariant>{QStringLiteral("departmentid"), 1}
       << QPair<QString, QVariant>{QStringLiteral("loginflag_p"), 1}
       << QPair<QString, QVariant>{QStringLiteral("idlemin"), 30}
       << QPair<QString, QVariant>{QStringLiteral("printwayid"), 1}
       << QPair<QString, QVariant>{QStringLiteral("pwdhash"), operatorHash};
    insertRow(db, QStringLiteral("aa_staff"), op);
    // Raised before each use, so the numbering continues right after the operator. No login flag
    // or password hash is written for these staff.
    int staffNo = kOperatorId;
    for (const Staff &s : kOtherStaff) {
        Row row = staffRow(++staffNo, utf8(s.name), QLatin1String(s.namecode));
        row << QPair<QString, QVariant>{QStringLiteral("sex"), utf8(s.sex)}
            << QPair<QString, QVariant>{QStringLiteral("job"), utf8(s.job)}
            << QPair<QString, QVariant>{QStringLiteral("departmentid"),
                                        s.department ? QVariant(s.department) : QVariant()}
            << QPair<QString, QVariant>{QStringLiteral("zg_flag"), s.zg}
            << QPair<QString, QVariant>{QStringLiteral("kj_flag"), s.kj}
            << QPair<QString, QVariant>{QStringLiteral("sk_flag"), s.sk}
            << QPair<QString, QVariant>{QStringLiteral("ywy_flag"), s.ywy}
            << QPair<QString, QVariant>{QStringLiteral("useflag"), s.useflag};
        // Stopped staff also get a leaving date; for the others the column is not named at all and
        // keeps its default.
        if (s.useflag)
            row << QPair<QString, QVariant>{QStringLiteral("leavedate"), QStringLiteral("2023-07-31")};
        insertRow(db, QStringLiteral("aa_staff"), row);
    }
    // Each right is a row of its own, and the operator is the only one given such rows.
    for (const QString &code : DemoData::operatorRights())
        insertRow(db, QStringLiteral("xt_authoritydetail"),
                  {{QStringLiteral("staffid"), kOperatorId}, {QStringLiteral("tablecode"), code}});
}

std::vector<GoodsRow> insertGoods(QSqlDatabase &db, const ServerSettings &settings)
{
    // Maps each level code to the id its category received, for the goodstypeid of the goods
    // below.
    const QHash<QString, qint64> goodsTypes =
        insertCategories(db, QStringLiteral("aa_goodstype"), std::begin(kGoodsTypes), std::end(kGoodsTypes));
    std::vector<GoodsRow> goods;
    goods.reserve(kGoodsCount);
    const QDate firstDay(2023, 7, 1);
    int n = 0;
    for (const GoodsLine &line : kGoods) {
        const QStringList specs = utf8(line.specs).split(u'|');
        const QStringList names = utf8(line.names).split(u'|');
        const QStringList codes = QString::fromLatin1(line.namecodes).split(u'|');
        const QString levelcode = QString::fromLatin1(line.levelcode);
        for (qsizetype k = 0; k < names.size(); ++k) {
            for (int s = 0; s < specs.size(); ++s) {
                // Counts across all lines and, the table being empty, equals the id of the goods
                // about to be inserted. Code, barcode, price, date and the stopped flag are all
                // derived from it, so each fill gives the same goods.
                ++n;
                GoodsRow g;
                g.tablecode = QStringLiteral("SP%1").arg(n, 4, 10, QChar(u'0'));
                g.name = names[k];
                g.goodsmodal = specs[s];
                g.unit = utf8(line.unit);
                g.barcode = ean13(QStringLiteral("690%1").arg(100000 + n * 37, 9, 10, QChar(u'0')));
                // A text comparison: "003002" sorts before "004" and goes to the first warehouse,
                // "004001" sorts after it and goes to the second.
                g.store = levelcode < QLatin1String("004") ? utf8("一号仓库") : utf8("二号仓库");
                // Each larger pack adds 90% of the smallest one's price, and n % 7 adds up to 0.60
                // for variety. Goods 1 to 3 start from 2.5 and come to 2.60, 4.95 and 7.30.
                g.prices[0] = cents(line.price * (1 + 0.9 * s) + (n % 7) * 0.1);
                const double factors[] = {0.98, 0.95, 0.92, 0.9, 0.85};
                // Each level is taken from the rounded basic price, not from the level before:
                // 2.60 gives 2.55, 2.47, 2.39, 2.34 and 2.21.
                for (int p = 0; p < 5; ++p)
                    g.prices[p + 1] = cents(g.prices[0] * factors[p]);
                g.costprice = cents(g.prices[0] * 0.7);
                // n % 30 spreads the dates over 1 to 30 July; goods 1 fall on 2023-07-02.
                const QString day = firstDay.addDays(n % 30).toString(QStringLiteral("yyyy-MM-dd"));
                g.id =
                    insertRow(db, QStringLiteral("aa_goods"),
                              {{QStringLiteral("tablecode"), g.tablecode},
                               {QStringLiteral("name"), g.name},
                               {QStringLiteral("namecode"), codes.value(k)},
                               {QStringLiteral("goodsmodal"), g.goodsmodal},
                               {QStringLiteral("goodstypeid"), goodsTypes.value(levelcode)},
                               {QStringLiteral("unit_name"), g.unit},
                               {QStringLiteral("store_name"), g.store},
                               {QStringLiteral("parea_name"), utf8("北京")},
                               {QStringLiteral("barcode"), g.barcode},
                               {QStringLiteral("price"), g.prices[0]},
                               {QStringLiteral("price2"), g.prices[1]},
                               {QStringLiteral("price3"), g.prices[2]},
                               {QStringLiteral("price4"), g.prices[3]},
                               {QStringLiteral("price5"), g.prices[4]},
                               {QStringLiteral("price6"), g.prices[5]},
                               {QStringLiteral("costprice"), g.costprice},
                               {QStringLiteral("pdays"), utf8("12个月")},
                               {QStringLiteral("useflag"), n % 40 == 0 ? 1 : 0}, // a few stopped goods
                               {QStringLiteral("remark"), n == 1 ? QStringLiteral("人气商品👍") : QString()},
                               {QStringLiteral("startdate"), day},
                               {QStringLiteral("updatetime"),
                                day + QStringLiteral(" 09:%1:00").arg(n % 60, 2, 10, QChar(u'0'))},
                               {QStringLiteral("updateop"), settings.adminName}});
                // Appended in id order, so the goods with id n stand at index n - 1, which
                // insertCustomers() and insertSales() count on.
                goods.push_back(g);
            }
        }
    }
    // Guards the published count against an edit of kGoods, which the compiler cannot check since
    // names and sizes are split only at run time.
    if (n != kGoodsCount)
        throw Failure{QStringLiteral("%1 demo goods instead of %2").arg(n).arg(kGoodsCount)};
    return goods;
}

// Customers and their own prices.
void insertCustomers(QSqlDatabase &db, const ServerSettings &settings, const std::vector<GoodsRow> &goods)
{
    const QHash<QString, qint64> companyTypes = insertCategories(
        db, QStringLiteral("aa_companytype"), std::begin(kCompanyTypes), std::end(kCompanyTypes));
    int n = 0;
    for (const Customer &c : kCustomers) {
        // Equals the companyid the row receives, which kSales and kCharges quote. It also serves
        // as the day in June for the dates, so the list must stay within 30 customers.
        ++n;
        insertRow(
            db, QStringLiteral("aa_company"),
            {{QStringLiteral("tablecode"), QStringLiteral("KH%1").arg(n, 4, 10, QChar(u'0'))},
             {QStringLiteral("name"), utf8(c.name)},
             {QStringLiteral("namecode"), utf8(c.namecode)},
             {QStringLiteral("companytypeid"), companyTypes.value(QString::fromLatin1(c.levelcode))},
             {QStringLiteral("linkman"), utf8(c.linkman)},
             {QStringLiteral("phone"), utf8(c.phone)},
             {QStringLiteral("adr"), utf8(c.adr)},
             {QStringLiteral("carea_name"), utf8(c.area)},
             {QStringLiteral("disc"), c.disc},
             {QStringLiteral("useprice"), c.useprice},
             {QStringLiteral("startdate"), QStringLiteral("2023-06-%1").arg(n, 2, 10, QChar(u'0'))},
             {QStringLiteral("updatetime"), QStringLiteral("2023-06-%1 10:00:00").arg(n, 2, 10, QChar(u'0'))},
             {QStringLiteral("updateop"), settings.adminName}});
    }
    // Prices agreed with customer 5, at 88% of the basic price: goods 1 cost 2.29 instead of 2.60.
    // The goods are looked up by id less one.
    for (int goodsid : {1, 2, 3, 47}) {
        const GoodsRow &g = goods[goodsid - 1];
        insertRow(db, QStringLiteral("aa_goodsprice"),
                  {{QStringLiteral("goodsid"), goodsid},
                   {QStringLiteral("companyid"), 5},
                   {QStringLiteral("price"), cents(g.prices[0] * 0.88)},
                   {QStringLiteral("remark"), utf8("年度协议价")}});
    }
    // Customer 8 has an agreed price as well, for the same goods 1, so one goods carries different
    // prices for two customers.
    insertRow(db, QStringLiteral("aa_goodsprice"),
              {{QStringLiteral("goodsid"), 1},
               {QStringLiteral("companyid"), 8},
               {QStringLiteral("price"), cents(goods[0].prices[0] * 0.9)}});
}

// What a receipt needs to know of a note, kept so that insertCharges() need not query it back. The
// nth note stands at index n - 1.
struct SavedSale
{
    qint64 id;
    QString billcode;
    double factamt;
    int customer;
    QString salesman;
};

// Delivery notes with their lines and log rows.
std::vector<SavedSale> insertSales(QSqlDatabase &db, const ServerSettings &settings,
                                   const std::vector<GoodsRow> &goods, const QString &amtunit)
{
    std::vector<SavedSale> sales;
    int serial = 0;
    for (const Sale &sale : kSales) {
        ++serial;
        // Null for a customer typed by hand, who then pays the basic price without discount. Every
        // later use of the pointer has to test for that.
        const Customer *customer = sale.customer ? &kCustomers[sale.customer - 1] : nullptr;
        const double disc = customer ? customer->disc : 1.0;
        const int level = customer ? customer->useprice : 0;
        const QString date = dayText(sale.day);
        // Salesmen alternate: odd serials take kSalesmen[1], even ones kSalesmen[0]. Every third
        // note is written by the administrator, the others by the operator.
        const QString salesman = utf8(kOtherStaff[kSalesmen[serial % 2] - 3].name);
        const QString writer = serial % 3 == 0 ? settings.adminName : settings.operatorName;

        // The lines wait in memory because each side needs the other: the head stores the lines'
        // totals, and the lines store the saleid that exists only once the head is inserted.
        QList<Row> lines;
        double totalqty = 0, totaltax = 0, totalamt = 0, totalcost = 0, totalprofit = 0;
        double totalweight = 0, totalmarea = 0;
        for (const DemoSaleLine &l : sale.lines) {
            const GoodsRow &g = goods[l.goodsid - 1];
            const double price = g.prices[level];
            // The unit price is rounded before it is multiplied, the tax is not rounded at all. In
            // note 8, goods 139 cost this customer 32.75, times 0.92 is 30.13; 100 of them make
            // 3013.00, the tax at 0.13 adds 391.69 and the line comes to 3404.69.
            double newprice = cents(price * disc);
            double net = cents(l.qty * newprice);
            double tax = net * sale.taxrate;
            double amt = net + tax;
            double cost = cents(l.qty * g.costprice);
            SaleLine calc;
            if (sale.calcflag != 0) {
                // The other bases through the client's own line calculation.
                SaleLineSettings settings;
                // Inside this block, settings means the line calculation's settings and hides the
                // function's ServerSettings parameter of the same name.
                settings.calcflag = sale.calcflag;
                settings.modalcalc = utf8(kDemoAreaFormula);
                settings.definecalc0 = utf8(kDemoAmountFormula);
                settings.amtunit = amtunit;
                calc.qty = l.qty;
                calc.price = price;
                calc.disc = disc;
                calc.taxrate = sale.taxrate;
                calc.d_weight = l.d_weight;
                calc.costprice = g.costprice;
                // A line that writes no size of its own falls back to the goods' size, as the
                // third line of the note priced by area does.
                calc.goodsmodal = *l.goodsmodal ? utf8(l.goodsmodal) : g.goodsmodal;
                calc.fuserdef[0] = l.fuserdef1;
                CalcSaleLine(calc, settings);
                // The figures computed above by quantity are replaced, so the row, the digit boxes
                // and the totals below need not know which basis was used.
                newprice = calc.newprice;
                tax = calc.taxamt;
                amt = calc.amt;
                cost = calc.costamt;
                // Weight and area are summed only here, so a note priced by quantity stores 0 for
                // both.
                totalweight += calc.t_weight;
                totalmarea += calc.t_marea;
            }
            // Name, size, unit, barcode and prices are copied into the line, not just referred to
            // by goodsid, so the note keeps what was sold even if the goods change later.
            Row line = {{QStringLiteral("goodsid"), l.goodsid},
                        {QStringLiteral("tablecode"), g.tablecode},
                        {QStringLiteral("name"), g.name},
                        {QStringLiteral("goodsmodal"), g.goodsmodal},
                        {QStringLiteral("unit_name"), g.unit},
                        {QStringLiteral("store_name"), g.store},
                        {QStringLiteral("parea_name"), utf8("北京")},
                        {QStringLiteral("barcode"), g.barcode},
                        {QStringLiteral("barcodecnt"), 1},
                        {QStringLiteral("pdays"), utf8("12个月")},
                        {QStringLiteral("qty"), l.qty},
                        {QStringLiteral("price"), price},
                        {QStringLiteral("disc"), disc},
                        {QStringLiteral("taxrate"), sale.taxrate},
                        {QStringLiteral("costprice"), g.costprice},
                        {QStringLiteral("newprice"), newprice},
                        {QStringLiteral("taxamt"), tax},
                        {QStringLiteral("amt"), amt},
                        {QStringLiteral("costamt"), cost},
                        {QStringLiteral("profit"), amt - cost}};
            if (sale.calcflag != 0) {
                line.append({QStringLiteral("d_weight"), calc.d_weight});
                line.append({QStringLiteral("t_weight"), calc.t_weight});
                line.append({QStringLiteral("d_marea"), calc.d_marea});
                line.append({QStringLiteral("t_marea"), calc.t_marea});
                line.append({QStringLiteral("fuserdef1"), calc.fuserdef[0]});
                // The size is replaced in place because the row already has a goodsmodal entry;
                // appending another would name the column twice in the insert.
                for (auto &cell : line)
                    if (cell.first == QLatin1String("goodsmodal"))
                        cell.second = calc.goodsmodal;
            }
            addDigits(line, amtunit, amt);
            lines.append(line);
            totalqty += l.qty;
            totaltax += tax;
            totalamt += amt;
            totalcost += cost;
            totalprofit += amt - cost;
        }
        // Takes off everything after the point. Note 3 totals 144.52, so 0.52 becomes the discount
        // and 144.00 is owed. cents() removes the noise the subtraction leaves.
        const double discamt = sale.roundOff ? cents(totalamt - std::floor(totalamt)) : 0.0;
        const double factamt = cents(totalamt - discamt);
        const QString billcode = billCode("SH", sale.day, serial);
        // billstate starts at 0 whatever the note's state, and d_rveamt at the full amount;
        // insertCharges() brings the latter down by the receipts at its end.
        Row head = {{QStringLiteral("billcode"), billcode},
                    {QStringLiteral("billdate"), date},
                    {QStringLiteral("billstate"), 0},
                    {QStringLiteral("op_name"), writer},
                    {QStringLiteral("companyid"), customer ? QVariant(sale.customer) : QVariant()},
                    {QStringLiteral("kh_name"), customer ? utf8(customer->name) : utf8(kTypedCustomer)},
                    {QStringLiteral("linkman"), customer ? utf8(customer->linkman) : QString()},
                    {QStringLiteral("phone"), customer ? utf8(customer->phone) : QString()},
                    {QStringLiteral("adr"), customer ? utf8(customer->adr) : QString()},
                    {QStringLiteral("pactno"), QStringLiteral("HT2023-%1").arg(serial, 3, 10, QChar(u'0'))},
                    {QStringLiteral("shph_name"), QStringLiteral("20230801")},
                    {QStringLiteral("jhfs_name"), utf8("送货上门")},
                    {QStringLiteral("shch_name"), utf8("京A·12345")},
                    {QStringLiteral("zg_name"), supervisorName()},
                    {QStringLiteral("ywy_name"), salesman},
                    {QStringLiteral("department_name"), salesDepartment()},
                    {QStringLiteral("m_remark"), sale.remark       ? utf8(sale.remark)
                                                 : sale.state == 2 ? utf8("客户取消订单")
                                                                   : utf8("货到付款")},
                    {QStringLiteral("totalqty"), totalqty},
                    {QStringLiteral("totalweight"), totalweight},
                    {QStringLiteral("totalmarea"), totalmarea},
                    {QStringLiteral("totaltaxamt"), totaltax},
                    {QStringLiteral("totalamt"), totalamt},
                    {QStringLiteral("totalcostamt"), totalcost},
                    {QStringLiteral("totalprofit"), totalprofit},
                    {QStringLiteral("discamt"), discamt},
                    {QStringLiteral("factamt"), factamt},
                    {QStringLiteral("d_rveamt"), factamt},
                    {QStringLiteral("cnamt"), capitalAmount(factamt)},
                    {QStringLiteral("printqty"), sale.state == 1 ? 1 : 0},
                    {QStringLiteral("sndstatus"), sale.state == 1 ? 1 : 0}};
        addDigits(head, amtunit, factamt);
        // The time columns are named only for the state they belong to, and hold the same times as
        // the log rows written below.
        if (sale.state == 1)
            head.append({QStringLiteral("emp_date"), date + QStringLiteral(" 17:30:00")});
        if (sale.state == 2)
            head.append({QStringLiteral("zf_date"), date + QStringLiteral(" 18:00:00")});
        const qint64 saleid = insertRow(db, QStringLiteral("ss_sale"), head);
        for (Row &line : lines) {
            // The key of the head just inserted, which the line could not know when it was built.
            line.prepend({QStringLiteral("saleid"), saleid});
            insertRow(db, QStringLiteral("ss_saledetail"), line);
        }
        // A bill is pending while its lines are written; then it takes its state.
        run(db, QStringLiteral("update ss_sale set billstate = %1 where saleid = %2")
                    .arg(sale.state)
                    .arg(saleid));
        // The log stores the writer's id while the head stores the name, so the name chosen above
        // is turned back into an id here.
        const int writerId = writer == settings.adminName ? kAdminId : kOperatorId;
        // Every note has a row for its creation; the audit or the voiding adds a second, later the
        // same day and by the administrator.
        insertLog(db, int(saleid), 2, writerId, date + QStringLiteral(" 09:00:00"), billcode,
                  utf8("新增送货单"));
        if (sale.state == 1)
            insertLog(db, int(saleid), 2, kAdminId, date + QStringLiteral(" 17:30:00"), billcode,
                      utf8("审核送货单"));
        if (sale.state == 2)
            insertLog(db, int(saleid), 2, kAdminId, date + QStringLiteral(" 18:00:00"), billcode,
                      utf8("作废送货单"));
        // Appended for every note, void and pending ones too, so that the positions kCharges uses
        // stay right.
        sales.push_back({saleid, billcode, factamt, sale.customer, salesman});
    }
    return sales;
}

// Receipts against audited notes, with their log rows.
void insertCharges(QSqlDatabase &db, const ServerSettings &settings, const std::vector<SavedSale> &sales,
                   const QString &amtunit)
{
    int serial = 0;
    for (const Charge &charge : kCharges) {
        ++serial;
        // Unlike a note, a receipt must name a listed customer: there is no branch for 0, which
        // would index before the table.
        const Customer &customer = kCustomers[charge.customer - 1];
        const QString date = dayText(charge.day);
        QList<Row> lines;
        double total = 0;
        // The head has room for one salesman, so a receipt over several notes takes that of its
        // last line.
        QString salesman;
        for (const ChargeLine &l : charge.lines) {
            const SavedSale &s = sales[l.sale - 1];
            // Each share is rounded on its own and the total is the sum of the rounded shares, so
            // the lines always add up to the head. Receipt 2 takes all of note 2, 133.00, and 40%
            // of note 4's 467.00, 186.80, together 319.80.
            const double amt = cents(s.factamt * l.fraction);
            Row line = {{QStringLiteral("referbilltype"), 0},
                        {QStringLiteral("referbillid"), s.id},
                        {QStringLiteral("amt"), amt}};
            addDigits(line, amtunit, amt);
            lines.append(line);
            total += amt;
            salesman = s.salesman;
        }
        // The parts are already in cents; this only clears the noise of adding binary fractions
        // before the total is stored.
        total = cents(total);
        const QString billcode = billCode("SK", charge.day, serial);
        Row head = {{QStringLiteral("billcode"), billcode},
                    {QStringLiteral("billdate"), date},
                    {QStringLiteral("billstate"), 0},
                    {QStringLiteral("op_name"), settings.operatorName},
                    {QStringLiteral("companyid"), charge.customer},
                    {QStringLiteral("kh_name"), utf8(customer.name)},
                    {QStringLiteral("linkman"), utf8(customer.linkman)},
                    {QStringLiteral("phone"), utf8(customer.phone)},
                    {QStringLiteral("adr"), utf8(customer.adr)},
                    {QStringLiteral("zg_name"), supervisorName()},
                    {QStringLiteral("kj_name"), accountantName()},
                    {QStringLiteral("skr_name"), collectorName()},
                    {QStringLiteral("ywy_name"), salesman},
                    {QStringLiteral("department_name"), salesDepartment()},
                    {QStringLiteral("skfs_name"), utf8(charge.chargetype)},
                    {QStringLiteral("fplb_name"), utf8("不开票")},
                    {QStringLiteral("totalamt"), total},
                    {QStringLiteral("factamt"), total},
                    {QStringLiteral("cnamt"), capitalAmount(total)},
                    {QStringLiteral("printqty"), charge.state == 1 ? 1 : 0}};
        addDigits(head, amtunit, total);
        if (charge.state == 1)
            head.append({QStringLiteral("emp_date"), date + QStringLiteral(" 16:00:00")});
        const qint64 chargeid = insertRow(db, QStringLiteral("ss_charge"), head);
        for (Row &line : lines) {
            line.prepend({QStringLiteral("chargeid"), chargeid});
            insertRow(db, QStringLiteral("ss_chargedetail"), line);
        }
        // As with the notes, the head stays at 0 until its lines are in, and only then takes its
        // state.
        run(db, QStringLiteral("update ss_charge set billstate = %1 where chargeid = %2")
                    .arg(charge.state)
                    .arg(chargeid));
        insertLog(db, int(chargeid), 3, kOperatorId, date + QStringLiteral(" 10:00:00"), billcode,
                  utf8("新增收款单"));
        if (charge.state == 1)
            insertLog(db, int(chargeid), 3, kAdminId, date + QStringLiteral(" 16:00:00"), billcode,
                      utf8("审核收款单"));
    }
    // The notes' stored outstanding amounts follow their receipts, as the server keeps them.
    for (const QString &fill : KeptColumns::fills())
        run(db, fill);
}

// The operator's own column settings.
void insertColumnSettings(QSqlDatabase &db)
{
    for (const Grid &grid : kGrids) {
        // Starts again for each grid, so the columns of a grid are numbered from 1 in the order of
        // its list.
        int no = 0;
        for (const GridColumn &c : grid.columns)
            insertRow(db, QStringLiteral("aa_stafflvcfg"),
                      {{QStringLiteral("staffid"), kOperatorId},
                       {QStringLiteral("gridname"), utf8(grid.name)},
                       {QStringLiteral("s_truecolname"), QLatin1String(c.field)},
                       {QStringLiteral("d_colcaption"), utf8(c.caption)},
                       {QStringLiteral("m_colcaption"), utf8(c.caption)},
                       {QStringLiteral("m_colwidth"), c.width},
                       {QStringLiteral("m_colno"), ++no},
                       {QStringLiteral("m_showflag"), c.shown ? 1 : 0},
                       {QStringLiteral("d_colproperties"), c.editor},
                       {QStringLiteral("d_decimalplaces"), c.editor == 4 ? 2 : 0},
                       {QStringLiteral("d_coldisplayformat"), QString::fromUtf8(c.format)},
                       {QStringLiteral("d_footer"), c.footerKind != 4 ? 1 : 0},
                       {QStringLiteral("d_totalfooterkind"), c.footerKind}});
    }
}

// A notice that stays current, a shared and a private note.
void insertOfficeRows(QSqlDatabase &db)
{
    // The end date lies far ahead so that the notice does not expire.
    insertRow(db, QStringLiteral("oa_callboard"),
              {{QStringLiteral("title"), utf8("欢迎使用送货单管理系统")},
               {QStringLiteral("content"),
                utf8("各位同事：\r\n系统已启用，开单后请及时审核，收款时请选择对应的送货单。")},
               {QStringLiteral("opdate"), QStringLiteral("2023-08-01 08:30:00")},
               {QStringLiteral("opid"), kAdminId},
               {QStringLiteral("startdate"), QStringLiteral("2023-08-01 00:00:00")},
               {QStringLiteral("enddate"), QStringLiteral("2099-12-31 23:59:59")},
               {QStringLiteral("viewcnt"), 3},
               {QStringLiteral("updatetime"), QStringLiteral("2023-08-01 08:30:00")},
               {QStringLiteral("updateopid"), kAdminId}});
    // The flag tells the two kinds of note apart: 0 for this shared one of the operator's, 1 for
    // the administrator's private one below.
    insertRow(db, QStringLiteral("oa_note"),
              {{QStringLiteral("title"), utf8("八月促销安排")},
               {QStringLiteral("content"), utf8("饮料类满100元减5元，8月31日截止。")},
               {QStringLiteral("opdate"), QStringLiteral("2023-08-02 09:15:00")},
               {QStringLiteral("opid"), kOperatorId},
               {QStringLiteral("flag"), 0},
               {QStringLiteral("updatetime"), QStringLiteral("2023-08-02 09:15:00")},
               {QStringLiteral("updateopid"), kOperatorId}});
    insertRow(db, QStringLiteral("oa_note"),
              {{QStringLiteral("title"), utf8("备份提醒")},
               {QStringLiteral("content"), utf8("每月末备份一次数据。")},
               {QStringLiteral("opdate"), QStringLiteral("2023-08-03 17:00:00")},
               {QStringLiteral("opid"), kAdminId},
               {QStringLiteral("flag"), 1},
               {QStringLiteral("updatetime"), QStringLiteral("2023-08-03 17:00:00")},
               {QStringLiteral("updateopid"), kAdminId}});
}

// Stored bytes of an attachment, and of a picture's small copies, which the server keeps
// as the picture itself.
void storeAttachment(QSqlDatabase &db, const QString &storedName, const QByteArray &data, bool picture,
                     const QString &time)
{
    // A picture is stored three times with the same bytes, under its own name and with the
    // prefixes l_ and s_, so a request for a small copy finds a row. Other files get one row.
    const QStringList names = picture ? QStringList{storedName, QStringLiteral("l_") + storedName,
                                                    QStringLiteral("s_") + storedName}
                                      : QStringList{storedName};
    for (const QString &name : names)
        insertRow(db, QStringLiteral("xt_filestore"),
                  {{QStringLiteral("fileflag"), 1},
                   {QStringLiteral("filename"), name},
                   {QStringLiteral("filedata"), data},
                   {QStringLiteral("updatetime"), time}});
}

// Attachments of the first goods, one of every kind the viewers show: a document, two
// pictures (the first the default), a layered picture, a PDF, two workbooks, an XML, an
// INI, an HTML page naming remote resources, an RTF and a Word document.
void insertAttachment(QSqlDatabase &db)
{
    struct DemoFile
    {
        // The link between the two tables: xt_filestore holds the bytes under this name and
        // aa_picfile refers to it. It has to be unique, while userName is only what the user sees.
        const char *storedName;
        const char *resource; // under :/server/demo/; none: the text below
        const char *userName;
        const char *remark;
        bool isDefault;
        // True also makes storeAttachment() add the two prefixed copies and sets showflag. The
        // layered picture has it false and is treated as a plain file.
        bool picture;
    };
    static const DemoFile files[] = {
        {"{6F1C2A8E-3B4D-4E5F-9A1B-2C3D4E5F6A7B}.txt", nullptr, "可乐产品说明.txt", "", true, false},
        {"{1A2B3C4D-0001-4E5F-8A9B-0C1D2E3F4A01}.png", "cola.png", "可乐产品图.png", "正面", true, true},
        {"{1A2B3C4D-0002-4E5F-8A9B-0C1D2E3F4A02}.jpg", "box.jpg", "可乐整箱.jpg", "外箱", false, true},
        {"{1A2B3C4D-0003-4E5F-8A9B-0C1D2E3F4A03}.psd", "poster.psd", "夏日促销海报.psd", "设计稿", false,
         false},
        {"{1A2B3C4D-0004-4E5F-8A9B-0C1D2E3F4A04}.pdf", "report.pdf", "可乐质检报告.pdf", "", false, false},
        {"{1A2B3C4D-0005-4E5F-8A9B-0C1D2E3F4A05}.xlsx", "price.xlsx", "饮料价格表.xlsx", "", false, false},
        {"{1A2B3C4D-0006-4E5F-8A9B-0C1D2E3F4A06}.xls", "stock.xls", "可乐进货记录.xls", "", false, false},
        {"{1A2B3C4D-0007-4E5F-8A9B-0C1D2E3F4A07}.xml", "spec.xml", "可乐规格.xml", "", false, false},
        {"{1A2B3C4D-0008-4E5F-8A9B-0C1D2E3F4A08}.ini", "param.ini", "可乐参数.ini", "", false, false},
        {"{1A2B3C4D-0009-4E5F-8A9B-0C1D2E3F4A09}.htm", "promo.htm", "夏日推广页.htm", "", false, false},
        {"{1A2B3C4D-000A-4E5F-8A9B-0C1D2E3F4A0A}.rtf", "notes.rtf", "可乐储存说明.rtf", "", false, false},
        {"{1A2B3C4D-000B-4E5F-8A9B-0C1D2E3F4A0B}.docx", "contract.docx", "供货合同.docx", "", false, false},
    };
    const QString time = QStringLiteral("2023-07-02 10:00:00");
    for (const DemoFile &f : files) {
        QByteArray data;
        if (f.resource) {
            QFile file(QStringLiteral(":/server/demo/") + QLatin1String(f.resource));
            // The files are compiled into the program as resources, so a failure here means the
            // build lacks one. It stops the fill like a database error.
            if (!file.open(QIODevice::ReadOnly))
                throw Failure{QStringLiteral("Demo attachment missing: ") + QLatin1String(f.resource)};
            data = file.readAll();
        } else {
            data = utf8("可乐 330ml罐装\r\n每箱24罐，常温保存，保质期12个月。\r\n").toUtf8();
        }
        const QString storedName = QLatin1String(f.storedName);
        // The extension with its point, such as ".txt". The stored names have a single point, so
        // the last one is where it begins.
        const QString type = storedName.mid(storedName.lastIndexOf(u'.'));
        storeAttachment(db, storedName, data, f.picture, time);
        // All attachments hang on goods 1 through both refer columns. The default is marked with
        // -1, not 1. The size is in whole kilobytes, rounded down, so the short text file shows as
        // 0K.
        insertRow(db, QStringLiteral("aa_picfile"),
                  {{QStringLiteral("opid"), kAdminId},
                   {QStringLiteral("opdate"), time},
                   {QStringLiteral("referbilltype"), 0},
                   {QStringLiteral("refermasterid"), 1},
                   {QStringLiteral("referdetailid"), 1},
                   {QStringLiteral("defaultflag"), f.isDefault ? -1 : 0},
                   {QStringLiteral("bm"), 0},
                   {QStringLiteral("username"), utf8(f.userName)},
                   {QStringLiteral("filename"), storedName},
                   {QStringLiteral("remark"), utf8(f.remark)},
                   {QStringLiteral("filetype"), type},
                   {QStringLiteral("filesize"), QStringLiteral("%1K").arg(data.size() / 1024)},
                   {QStringLiteral("filepath"), utf8("D:/资料/") + utf8(f.userName)},
                   {QStringLiteral("showflag"), f.picture ? 1 : 0}});
    }
}
} // namespace

// The rights insertStaff() grants the operator, one row for each code. The list is built on the
// first call and shared afterwards, so the returned reference stays valid.
const QStringList &DemoData::operatorRights()
{
    static const QStringList codes = {
        QStringLiteral("0100602"), QStringLiteral("0100902"), QStringLiteral("0101302"),
        QStringLiteral("0101303"), QStringLiteral("0101304"), QStringLiteral("0101311"),
        QStringLiteral("0101502"), QStringLiteral("0101511"), QStringLiteral("0101602"),
        QStringLiteral("0101603"), QStringLiteral("0101702"), QStringLiteral("0101802"),
    };
    return codes;
}

// Runs on the caller's connection and starts no transaction of its own. Existing rows of the
// listed tables are deleted first, so it must not be called on data worth keeping.
bool DemoData::fill(QSqlDatabase db, const ServerSettings &settings, QString *error)
{
    try {
        clearTables(db);
        insertSchemaDefaults(db);
        // Must come after the schema defaults, which hold this setting; before them it would be
        // empty and the digit boxes would lack their currency sign.
        const QString amtunit = settingValue(db, "amtunit");
        insertAccountSets(db);
        insertDictionaries(db);
        insertStaff(db, settings);
        // Goods come before customers, whose agreed prices need them, and both before the notes;
        // the receipts need the notes' amounts, and the attachments at the end refer to goods 1.
        const std::vector<GoodsRow> goods = insertGoods(db, settings);
        insertCustomers(db, settings, goods);
        const std::vector<SavedSale> sales = insertSales(db, settings, goods, amtunit);
        insertCharges(db, settings, sales, amtunit);
        insertColumnSettings(db);
        insertOfficeRows(db);
        insertAttachment(db);
    } catch (const Failure &f) {
        // The caller may pass null if the reason does not matter. Statements run before the
        // failure are not undone here.
        if (error)
            *error = f.text;
        return false;
    }
    return true;
}
