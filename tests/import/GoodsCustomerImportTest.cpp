// Goods and customers imported end to end: the sheet, the wizard, the AA_InputData/
// requests as the server received them, the rows it holds, the result lines and files.
#include "import/InputFields.h"
#include "tests/import/ImportFixture.h"
#include "tests/support/ErrorLogLines.h"

#include <QFile>

namespace {

class GoodsCustomerImportTest : public ImportFixture
{
protected:
    QByteArray fileBytes(const QString &file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(GoodsCustomerImportTest, FiveHundredGoodsInOneRunWithEveryColumn)
{
    const QString existing =
        scalar(QStringLiteral("select tablecode from aa_goods order by goodsid limit 1")).toString();
    const QString category =
        scalar(QStringLiteral("select name from aa_goodstype order by goodstypeid limit 1")).toString();
    ASSERT_FALSE(existing.isEmpty());
    const qint64 before = count(QStringLiteral("select count(*) from aa_goods"));

    // Every key of the goods import as a column, the required ones without their "*".
    QStringList header;
    for (const QString &key : InputFields::keys(0))
        header << QString(key).remove(u'*');
    QList<QStringList> sheetRows;
    for (int i = 1; i <= 500; ++i) {
        QStringList row;
        for (int c = 0; c < header.size(); ++c) {
            const QString &h = header.at(c);
            if (h == u"产品编号")
                row << (i == 7 ? existing : QStringLiteral("IMP%1").arg(i, 4, 10, QLatin1Char('0')));
            else if (h == u"类别")
                row << category;
            else if (h.startsWith(u"单价") || h.startsWith(u"参数") || h == u"成本价" || h == u"单重")
                row << QStringLiteral("%1.5").arg(i + c);
            else
                row << QStringLiteral(" %1%2 ").arg(h).arg(i); // spaces around are not sent
        }
        sheetRows << row;
    }
    open(0);
    choose(writeSheet(QStringLiteral("goods.xls"), header, sheetRows));
    next();
    ASSERT_EQ(page(), 1);
    for (int r = 0; r < 36; ++r)
        EXPECT_FALSE(window->ValueListEditor1->item(r, 1)->text().isEmpty()) << r;
    runImport();

    EXPECT_EQ(page(), 2);
    EXPECT_FALSE(window->Btn_Next->isEnabled());
    EXPECT_TRUE(window->Btn_Prior->isEnabled());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_FALSE(window->ProgressBar1->isVisible());
    const QStringList ok = window->successLines();
    ASSERT_EQ(ok.size(), 499);
    EXPECT_EQ(ok.first(), QStringLiteral("导入成功！行(2)"));
    EXPECT_EQ(ok.last(), QStringLiteral("导入成功！行(501)"));
    // The seventh data row is sheet row 8: its code exists and inflag 0 refuses it.
    EXPECT_EQ(window->errorLines(), QStringList{QStringLiteral("导入失败！行(8)产品编号已存在！")});
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_goods")), before + 499);

    // The requests: the envelope, then the import's members in order; the keys with their "*".
    const QList<JsonValue> sent = requests("AA_InputData");
    ASSERT_EQ(sent.size(), 500);
    EXPECT_EQ(memberNames(sent.first()), (QStringList{"loginflag", "accountid", "opid", "inflag", "fldcnt",
                                                      "rowindex", "inputfld", "inputdata"}));
    EXPECT_EQ(sent.first().find(QStringLiteral("loginflag"))->text(), QStringLiteral("0"));
    EXPECT_EQ(sent.first().find(QStringLiteral("inflag"))->text(), QStringLiteral("0"));
    EXPECT_EQ(sent.first().find(QStringLiteral("fldcnt"))->text(), QStringLiteral("36"));
    EXPECT_EQ(sent.at(3).find(QStringLiteral("rowindex"))->text(), QStringLiteral("5"));
    const JsonValue *fields = sent.first().find(QStringLiteral("inputfld"));
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields->at(0).text(), QStringLiteral("*产品编号"));
    EXPECT_EQ(fields->at(2).text(), QStringLiteral("规格型号"));
    EXPECT_EQ(sent.first().find(QStringLiteral("inputdata"))->at(2).text(), QStringLiteral("规格型号1"));

    // The server holds every mapped column of a row.
    const QStringList held = rows(QStringLiteral(
        "select g.tablecode, g.name, g.namecode, g.goodsmodal, g.providerno, t.name, g.texture_name, "
        "g.parea_name, "
        "g.unit_name, g.brand_name, g.color_name, g.store_name, g.packingtype_name, g.approvalno_name, "
        "g.pdays, "
        "g.price, g.price2, g.price6, g.costprice, g.weight, g.barcode, g.remark, g.suserdef1, g.suserdef6, "
        "g.fuserdef1, g.fuserdef6, g.startdate, g.updateop from aa_goods g "
        "left join aa_goodstype t on t.goodstypeid = g.goodstypeid where g.tablecode = 'IMP0002'"));
    ASSERT_EQ(held.size(), 1);
    const QStringList v = held.first().split(u'|');
    EXPECT_EQ(v.mid(0, 2), (QStringList{"IMP0002", "产品名称2"}));
    EXPECT_EQ(v.at(2), QStringLiteral("CPMC2"));
    EXPECT_EQ(v.mid(3, 12),
              (QStringList{"规格型号2", "原厂编号2", category, "材质2", "产地2", "单位2", "品牌2", "颜色2",
                           "存放仓库2", "包装方式2", "批准文号2", "保质期2"}));
    EXPECT_EQ(v.mid(15, 5), (QStringList{"16.5", "17.5", "21.5", "22.5", "23.5"}));
    EXPECT_EQ(v.mid(20, 4), (QStringList{"条码2", "备注2", "自定义12", "自定义62"}));
    EXPECT_EQ(v.mid(24, 2), (QStringList{"32.5", "37.5"}));
    EXPECT_EQ(v.at(27), session().OpName);

    // The failed row reaches the error log; the result files are UTF-8 with CR LF.
    EXPECT_TRUE(ErrorLogLines(QDate::currentDate())
                    .join(u'\n')
                    .contains(QStringLiteral("导入失败！行(8)产品编号已存在！")));
    window->N_ExportError->trigger();
    EXPECT_EQ(fileBytes(TFrm_Clt_InputData1::errorFile()),
              QByteArray("\xEF\xBB\xBF") + QStringLiteral("导入失败！行(8)产品编号已存在！").toUtf8() +
                  "\r\n");
    window->N_ExportError->trigger(); // a second export replaces the file
    EXPECT_EQ(fileBytes(TFrm_Clt_InputData1::errorFile()).count("\r\n"), 1);
    window->N_ExportSuccess->trigger();
    const QByteArray success = fileBytes(TFrm_Clt_InputData1::successFile());
    EXPECT_TRUE(success.startsWith(QByteArray("\xEF\xBB\xBF") +
                                   QStringLiteral("导入成功！行(2)\r\n导入成功！行(3)\r\n").toUtf8()));
    EXPECT_EQ(success.count("\r\n"), 499);
    EXPECT_EQ(opened, (QStringList{TFrm_Clt_InputData1::errorFile(), TFrm_Clt_InputData1::errorFile(),
                                   TFrm_Clt_InputData1::successFile()}));

    // Back to the mapping and forward again runs the import again from the first row.
    prior();
    EXPECT_EQ(page(), 1);
    server.journal().clear();
    runImport();
    EXPECT_EQ(window->errorLines().size(), 500);
    EXPECT_EQ(window->errorLines().at(1), QStringLiteral("导入失败！行(3)产品编号已存在！"));
}

TEST_F(GoodsCustomerImportTest, GoodsOfTypeTwoChangeTheGoodsOfTheirCode)
{
    const QString code =
        scalar(QStringLiteral("select tablecode from aa_goods order by goodsid limit 1")).toString();
    open(0);
    window->Box_Type->setCurrentIndex(1);
    Q_EMIT window->Box_Type->activated(1);
    choose(writeSheet(QStringLiteral("goods.xls"), {"产品编号", "产品名称", "单价1", "备注"},
                      {{code, "改过的名称", "99.5", ""},
                       {"NEW-1", "新产品", "1", "新"},
                       {"NEW-2", "", "", ""},
                       {"NEW-3", "坏价格", "abc", ""}}));
    next();
    runImport();
    EXPECT_EQ(window->successLines(), (QStringList{"导入成功！行(2)", "导入成功！行(3)"}));
    EXPECT_EQ(window->errorLines(),
              (QStringList{"导入失败！行(4)产品名称不能为空！", "导入失败！行(5)单价1必须是数字：abc！"}));
    EXPECT_EQ(requests("AA_InputData").first().find(QStringLiteral("inflag"))->text(), QStringLiteral("1"));
    EXPECT_EQ(rows(QStringLiteral("select name, price from aa_goods where tablecode = ?"), {code}),
              QStringList{QStringLiteral("改过的名称|99.5")});
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_goods where tablecode = ?"), {code}), 1);
    EXPECT_EQ(rows(QStringLiteral("select name, remark from aa_goods where tablecode = 'NEW-1'")),
              QStringList{QStringLiteral("新产品|新")});
}

TEST_F(GoodsCustomerImportTest, CustomersWithTheirColumnsAndRefusals)
{
    const QString existing =
        scalar(QStringLiteral("select tablecode from aa_company order by companyid limit 1")).toString();
    open(2);
    // Only mapped keys travel: the sheet has no column for most of them.
    choose(writeSheet(QStringLiteral("customers.xls"),
                      {"*客户编号", "*客户名称", "联系人", "QQ", "折扣", "使用价格"},
                      {{"C-1", "华东五金", "王五", "12345", "0.9", "2"},
                       {existing, "重复", "", "", "", ""},
                       {"C-2", "", "", "", "", ""},
                       {"C-3", "价格坏", "", "", "", "9"}}));
    next();
    runImport();
    EXPECT_EQ(window->successLines(), QStringList{QStringLiteral("导入成功！行(2)")});
    EXPECT_EQ(window->errorLines(),
              (QStringList{"导入失败！行(3)客户编号已存在！", "导入失败！行(4)客户名称不能为空！",
                           "导入失败！行(5)使用价格必须是0到8的整数：9！"}));
    const JsonValue first = requests("AA_InputData").first();
    EXPECT_EQ(first.find(QStringLiteral("inflag"))->text(), QStringLiteral("2"));
    EXPECT_EQ(first.find(QStringLiteral("fldcnt"))->text(), QStringLiteral("6"));
    EXPECT_EQ(rows(QStringLiteral("select name, namecode, linkman, qq, disc, useprice from aa_company "
                                  "where tablecode = 'C-1'")),
              QStringList{QStringLiteral("华东五金|HDWJ|王五|12345|0.9|2")});
}

TEST_F(GoodsCustomerImportTest, ASheetWithoutDataRowsRunsAndShowsNothing)
{
    const int logLines = int(ErrorLogLines(QDate::currentDate()).size());
    open(2);
    choose(writeSheet(QStringLiteral("empty.xls"), {"客户编号", "客户名称"}, {}));
    next();
    runImport();
    EXPECT_TRUE(window->successLines().isEmpty());
    EXPECT_TRUE(window->errorLines().isEmpty());
    EXPECT_TRUE(requests("AA_InputData").isEmpty());
    EXPECT_EQ(ErrorLogLines(QDate::currentDate()).size(), logLines);
    // An empty list makes no file.
    window->N_ExportSuccess->trigger();
    EXPECT_FALSE(QFile::exists(TFrm_Clt_InputData1::successFile()));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(GoodsCustomerImportTest, AnUnreachableServerFailsEveryRowWithTheTransportError)
{
    open(2);
    choose(writeSheet(QStringLiteral("customers.xls"), {"客户编号", "客户名称"},
                      {{"C-1", "甲"}, {"C-2", "乙"}}));
    next();
    session().SrvBaseUrl = QStringLiteral("http://127.0.0.1:1/ZQVSrv/9.2/TServerMethods1/");
    runImport();
    const QStringList failed = window->errorLines();
    ASSERT_EQ(failed.size(), 2);
    EXPECT_TRUE(failed.at(0).startsWith(QStringLiteral("导入失败！行(2)")));
    EXPECT_GT(failed.at(0).size(), QStringLiteral("导入失败！行(2)").size()); // the transport's words follow
    EXPECT_TRUE(failed.at(1).startsWith(QStringLiteral("导入失败！行(3)")));
}

} // namespace

namespace {

// A .xls keeps its texts as raw UTF-16, so a damaged or odd one can carry a NUL or half of a
// surrogate pair: such a cell is cleaned as it is read, its row still goes in, and the
// row's result line names the cell.
TEST_F(GoodsCustomerImportTest, CellsWithANulOrALoneSurrogateAreCleanedAndNamed)
{
    open(0);
    const QString nul = QStringLiteral("螺丝") + QChar(0) + QStringLiteral("钉");
    const QString lone = QStringLiteral("备注") + QChar(0xD800);
    choose(writeSheet(
        QStringLiteral("goods.xls"), {"产品编号", "产品名称", "单价1", "备注"},
        {{"CLEAN-1", nul, "1", ""}, {"CLEAN-2", "垫圈", "2", lone}, {"CLEAN-3", "螺母", "3", ""}}));
    next();
    runImport();
    EXPECT_EQ(window->successLines(),
              (QStringList{"导入成功！行(2)（单元格B2含有无效的字符，已清除）",
                           "导入成功！行(3)（单元格D3含有无效的字符，已清除）", "导入成功！行(4)"}));
    EXPECT_TRUE(window->errorLines().isEmpty()) << window->errorLines().join(u'\n').toStdString();
    EXPECT_EQ(
        rows(QStringLiteral("select name, remark from aa_goods where tablecode like 'CLEAN-%' "
                            "order by tablecode")),
        (QStringList{QStringLiteral("螺丝钉|"), QStringLiteral("垫圈|备注\uFFFD"), QStringLiteral("螺母|")}));
}

} // namespace

namespace {

// Number cells as xlwt and openpyxl write them (a double each): whole numbers up to 2^53,
// a 16-digit card number among them, reach the server with every digit; other numbers with
// the digits that read back as the number the file holds (openpyxl writes 16 significant
// digits, xlwt the double itself). The server keeps the barcode as the text it received.
TEST_F(GoodsCustomerImportTest, NumberCellsReachTheServerWithEveryDigit)
{
    const struct
    {
        double value;
        const char *xls;
        const char *xlsx = nullptr; // when openpyxl holds another number
    } cases[] = {
        {6222021234567891.0, "6222021234567891"},
        {9007199254740992.0, "9007199254740992"}, // 2^53
        {9007199254740991.0, "9007199254740991"},
        {-9007199254740992.0, "-9007199254740992"},
        {4503599627370497.0, "4503599627370497"}, // 2^52 + 1
        {1000000000000000.0, "1000000000000000"},
        {999999999999999.0, "999999999999999"},
        {9007199254740994.0, "9007199254740994"}, // past 2^53 every other whole number is held
        {0.1 + 0.2, "0.30000000000000004", "0.3"},
        {2.675, "2.675"},
        {-1234567.8901234567, "-1234567.8901234567", "-1234567.890123457"},
        {1e-7, "1e-07"},
    };
    for (int f = 0; f < 2; ++f) {
        const char *suffix = f == 0 ? ".xls" : ".xlsx";
        SCOPED_TRACE(suffix);
        const QString prefix = QStringLiteral("NUM%1-").arg(f);
        QList<QVariantList> sheet;
        QStringList expected;
        for (int i = 0; i < int(std::size(cases)); ++i) {
            sheet << QVariantList{prefix + QString::number(i + 10), QStringLiteral("卡号%1").arg(i),
                                  cases[i].value};
            expected << QString::fromLatin1(f == 1 && cases[i].xlsx ? cases[i].xlsx : cases[i].xls);
        }
        open(0);
        choose(writeTypedSheet(QStringLiteral("numbers") + QLatin1String(suffix),
                               {"产品编号", "产品名称", "条码"}, sheet));
        next();
        ASSERT_EQ(mapped(QStringLiteral("条码")), QStringLiteral("条码"));
        runImport();
        EXPECT_EQ(window->successLines().size(), int(std::size(cases)))
            << window->errorLines().join(u'\n').toStdString();
        EXPECT_EQ(
            rows(QStringLiteral("select barcode from aa_goods where tablecode like ? order by tablecode"),
                 {prefix + u'%'}),
            expected);
    }
}

} // namespace
