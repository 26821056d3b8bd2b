/*
 * Builds small customer statements, writes them as .xlsx files and checks what other programs read
 * out of them. The fixture supplies the data, writes the workbook into a temporary directory and
 * runs a Python script over it, whose JSON the tests then look up by cell reference. The expected
 * positions rest on one layout: title, period and header in rows 1 to 3, data from row 4, one
 * totals row, then six footer rows. The last test has LibreOffice convert a workbook to CSV, which
 * shows the results of the formulas where openpyxl shows their text.
 */
#include "reports/StatementWorkbook.h"
#include "attachments/OfficeConverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

// The statement workbook read back with openpyxl, cell by cell.
namespace {

// Every sheet: name, gridlines, merges, and per cell its value (a formula as its text),
// font, bold, size and number format; column widths and row heights.
const char *const kStatementReadBack = R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and not c.has_style:
                continue
            cells[c.coordinate] = {"v": c.value if not isinstance(c.value, float) or not c.value.is_integer() else c.value,
                                   "t": type(c.value).__name__, "font": c.font.name, "size": c.font.sz,
                                   "bold": bool(c.font.b), "fmt": c.number_format,
                                   "top": c.border.top.style, "left": c.border.left.style,
                                   "align": c.alignment.horizontal}
    out.append({"name": ws.title, "grid": ws.sheet_view.showGridLines,
                "merges": sorted(str(m) for m in ws.merged_cells.ranges), "cells": cells,
                "widths": {k: v.width for k, v in ws.column_dimensions.items()},
                "heights": {str(k): v.height for k, v in ws.row_dimensions.items() if v.height is not None},
                "maxrow": ws.max_row})
print(json.dumps(out, ensure_ascii=False))
)PY";

// GoogleTest creates a new fixture for each test, so the files of one test cannot reach another.
// Within a test the helpers chain: example() makes the data, write() saves it and hands the file
// to readBack(), and cell() and value() pick from one sheet of the answer.
class StatementWorkbookTest : public ::testing::Test
{
protected:
    // Line r (from 0) gets day r + 1, number 0100 + r and quantity r + 1 at a price of 2.5, so the
    // tenth line is 2026-12-10, 0109, 10 pieces, amount 25. The day is pasted in as text, so more
    // than 31 rows would give dates that do not exist.
    static StatementWorkbook::Data example(int rows, int kind)
    {
        StatementWorkbook::Data d;
        const char16_t *captions[] = {u"送货日期", u"送货单号", u"客户名称", u"产品名称",
                                      u"数量",     u"单价",     u"金额",     u"备注"};
        // Pixels, matched to the captions by index; the loop takes eight of each, and each data
        // line below has eight values in the same order. A new column has to be added in all three
        // places, and the cell references in the tests shift with it.
        const int widths[] = {90, 120, 180, 160, 75, 80, 9, 180};
        for (int i = 0; i < 8; ++i)
            d.columns.append({QString::fromUtf16(captions[i]), widths[i]});
        // The remark of the first line holds a CR LF pair, the input for the check of how line
        // breaks end up in a cell.
        for (int r = 0; r < rows; ++r)
            d.rows.append({QStringLiteral("2026-12-%1").arg(r + 1, 2, 10, QChar(u'0')),
                           QStringLiteral("0%1").arg(100 + r), QStringLiteral("Bay's Shop"),
                           QStringLiteral("螺丝"), QString::number(r + 1), QStringLiteral("2.5"),
                           QString::number((r + 1) * 2.5), r == 0 ? QStringLiteral("a\r\nb") : QString()});
        d.title = QStringLiteral("客户对账");
        d.from = QDate(2026, 12, 1);
        d.to = QDate(2026, 12, 14);
        d.today = QDate(2026, 12, 16);
        d.opName = QStringLiteral("张三");
        d.texts.IssuerName = QStringLiteral("某某商贸");
        // Each account line takes a footer row of its own: with ten data lines these are rows 16
        // to 18, and the contact line follows in row 19. Adding one here moves the rows below it.
        d.texts.AccountLines = {QStringLiteral("银行一"), QStringLiteral("银行二"), QStringLiteral("银行三")};
        d.texts.ContactLine = QStringLiteral("办公室电话：1");
        // Decides what column G holds in the data lines: with 0 a formula of quantity times price,
        // with 1 the amount given in the row.
        d.kind = kind;
        return d;
    }
    // Returns one JSON object per sheet, in workbook order. The checks are EXPECT and not ASSERT
    // because a fatal assertion returns without a value, which a function with a result does not
    // allow. After a failure the test therefore goes on with whatever could be parsed, possibly an
    // empty array.
    QJsonArray readBack(const QString &file)
    {
        QFile script(dir.filePath(QStringLiteral("read.py")));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(kStatementReadBack);
        // Closing flushes the script to disk before Python opens it.
        script.close();
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {script.fileName(), file});
        // The limit is in milliseconds, so one minute. Waiting also collects the output, which is
        // read afterwards in one piece.
        EXPECT_TRUE(p.waitForFinished(60000));
        const QByteArray out = p.readAllStandardOutput();
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        return QJsonDocument::fromJson(out).array();
    }
    // A small limit makes a few rows spill over to further sheets, so splitting can be tested
    // without filling a sheet to its real size.
    QJsonArray write(const StatementWorkbook::Data &d, int limit = StatementWorkbook::SheetRowLimit)
    {
        const QString file = dir.filePath(QStringLiteral("s.xlsx"));
        // A test may write more than once to this same name. Without the removal, a failed second
        // write would leave the earlier workbook to be read back as if it were the new one.
        QFile::remove(file);
        QString error;
        EXPECT_TRUE(StatementWorkbook::Write(d, file, &error, {}, limit)) << error.toStdString();
        return readBack(file);
    }
    static QJsonObject cell(const QJsonObject &sheet, const char *ref)
    {
        // A reference the script left out, or a sheet without cells, gives an empty object instead
        // of an error. A mistyped reference thus shows up as a failed comparison in the caller.
        return sheet.value(QStringLiteral("cells")).toObject().value(QLatin1String(ref)).toObject();
    }
    static QString value(const QJsonObject &sheet, const char *ref)
    {
        // Goes through QVariant because QJsonValue::toString() gives an empty string for numbers.
        // This way 2.5 compares as "2.5" and the integer 25 as "25". Whether a cell holds text or
        // a number is lost here, so tests that care look at its "t" entry as well.
        return cell(sheet, ref).value(QStringLiteral("v")).toVariant().toString();
    }

    // Removes the directory with everything in it when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST(StatementWorkbookNames, ExcelColumnNames)
{
    // Column names count from 1 and have no zero digit, so the risky places are where a letter
    // wraps: 26 is Z and 27 AA, 52 is AZ and 53 BA. Two letters end at 26 * 26 + 26 = 702, and 703
    // starts the third.
    const struct
    {
        int n;
        const char *name;
    } cases[] = {{1, "A"},   {26, "Z"},   {27, "AA"},   {52, "AZ"}, {53, "BA"},
                 {78, "BZ"}, {702, "ZZ"}, {703, "AAA"}, {0, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(StatementWorkbook::ExcelColumnName(c.n), QLatin1String(c.name)) << c.n;
    // Ten rows of each sheet are taken by title, period, header, totals and footer, so a limit of
    // 15 leaves 5 data lines. 12 lines need 3 sheets, 10 fill exactly 2 with no empty third, and 5
    // fit on 1.
    EXPECT_EQ(StatementWorkbook::SheetCount(12, 15), 3);
    EXPECT_EQ(StatementWorkbook::SheetCount(10, 15), 2);
    EXPECT_EQ(StatementWorkbook::SheetCount(5, 15), 1);
    EXPECT_EQ(StatementWorkbook::DayText(QDate(2026, 12, 1)), QStringLiteral("2026年12月01日"));
}

TEST_F(StatementWorkbookTest, TheTenRowEightColumnExampleCellByCell)
{
    const QJsonArray sheets = write(example(10, 0));
    // Fatal, since the next line takes the first element.
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject s = sheets[0].toObject();
    EXPECT_EQ(s.value(QStringLiteral("name")).toString(), QStringLiteral("数据表1"));
    EXPECT_FALSE(s.value(QStringLiteral("grid")).toBool());
    // Title and period merged over A:H, 宋体 18 bold.
    EXPECT_EQ(value(s, "A1"), QStringLiteral("客户对账"));
    EXPECT_EQ(value(s, "A2"), QStringLiteral("2026年12月01日-2026年12月14日 对账单"));
    for (const char *ref : {"A1", "A2"}) {
        EXPECT_EQ(cell(s, ref).value(QStringLiteral("font")).toString(), QStringLiteral("宋体"));
        EXPECT_EQ(cell(s, ref).value(QStringLiteral("size")).toDouble(), 18);
        EXPECT_TRUE(cell(s, ref).value(QStringLiteral("bold")).toBool());
    }
    QStringList merges;
    for (const QJsonValue &m : s.value(QStringLiteral("merges")).toArray())
        merges.append(m.toString());
    // Both lists are sorted as text, so the order of writing does not matter. Text order is not
    // row order: "A15:H15" comes before "A1:H1" because the digit 5 sorts before the colon.
    merges.sort();
    QStringList expected = {"A1:H1",   "A2:H2",   "A15:H15", "A16:H16",
                            "A17:H17", "A18:H18", "A19:H19", "A20:H20"};
    expected.sort();
    EXPECT_EQ(merges, expected);
    // Header with its thick top, data lines, the totals row of its own.
    EXPECT_EQ(value(s, "A3"), QStringLiteral("送货日期"));
    EXPECT_EQ(value(s, "H3"), QStringLiteral("备注"));
    EXPECT_EQ(cell(s, "C3").value(QStringLiteral("top")).toString(), QStringLiteral("medium"));
    EXPECT_EQ(cell(s, "C4").value(QStringLiteral("top")).toString(), QStringLiteral("thin"));
    EXPECT_EQ(value(s, "B4"), QStringLiteral("0100")); // a text column keeps its zeros
    // The script reports Python type names: "str" is a text cell, "int" a number without a
    // fraction. The delivery number stays text while the quantity beside it, also given as a
    // string, becomes a real number that formulas can use.
    EXPECT_EQ(cell(s, "B4").value(QStringLiteral("t")).toString(), QStringLiteral("str"));
    EXPECT_EQ(cell(s, "E4").value(QStringLiteral("t")).toString(), QStringLiteral("int"));
    // CR and LF are each replaced by a space, hence two spaces between the letters.
    EXPECT_EQ(value(s, "H4"), QStringLiteral("a  b"));
    EXPECT_EQ(cell(s, "E4").value(QStringLiteral("size")).toDouble(), 10);
    // Ten data lines fill rows 4 to 13, and each formula must point at its own row: G4 is
    // =SUM(E4*F4), G13 is =SUM(E13*F13).
    for (int r = 4; r <= 13; ++r) {
        const QByteArray g = "G" + QByteArray::number(r);
        EXPECT_EQ(value(s, g.constData()), QStringLiteral("=SUM(E%1*F%1)").arg(r));
        EXPECT_TRUE(cell(s, g.constData()).value(QStringLiteral("bold")).toBool());
        EXPECT_EQ(cell(s, g.constData()).value(QStringLiteral("size")).toDouble(), 12);
    }
    EXPECT_EQ(value(s, "A14"), QStringLiteral("合计："));
    // The sum covers exactly the data rows; taking in row 14 would make the formula refer to
    // itself.
    EXPECT_EQ(value(s, "G14"), QStringLiteral("=SUM(G4:G13)"));
    for (const char *ref : {"B14", "E14", "F14", "H14"})
        EXPECT_EQ(value(s, ref), QString()) << ref;
    EXPECT_TRUE(cell(s, "A14").value(QStringLiteral("bold")).toBool());
    // Number formats: F3:F13 four decimals with red negatives, G3:G14 two decimals.
    for (const char *ref : {"F3", "F4", "F13"})
        EXPECT_EQ(cell(s, ref).value(QStringLiteral("fmt")).toString(),
                  QStringLiteral("#,##0.0000;[Red]-#,##0.0000"))
            << ref;
    // The format starts at the header row and reaches the totals row, one row further than that of
    // column F.
    for (const char *ref : {"G3", "G4", "G14"})
        EXPECT_EQ(cell(s, ref).value(QStringLiteral("fmt")).toString(), QStringLiteral("#,##0.00")) << ref;
    EXPECT_EQ(cell(s, "E5").value(QStringLiteral("fmt")).toString(), QStringLiteral("General"));
    // Footer lines.
    EXPECT_EQ(value(s, "A15"), QStringLiteral("审核:") + QString(26, u' ') + QStringLiteral("制表:张三"));
    EXPECT_EQ(value(s, "A16"), QStringLiteral("银行一"));
    EXPECT_EQ(value(s, "A18"), QStringLiteral("银行三"));
    EXPECT_EQ(value(s, "A19"), QStringLiteral("办公室电话：1"));
    EXPECT_EQ(value(s, "A20"), QString(7, u' ') + QStringLiteral("某某商贸") + QString(26, u' ') +
                                   QStringLiteral("做账日期:2026年12月16日"));
    EXPECT_EQ(cell(s, "A15").value(QStringLiteral("size")).toDouble(), 12);
    // 3 head rows, 10 data lines, 1 totals row and 6 footer rows make 20, so nothing may be
    // written below the footer.
    EXPECT_EQ(s.value(QStringLiteral("maxrow")).toInt(), 20);
    // Heights and widths: 75 px gives 11, 9 px gives 4.
    const QJsonObject heights = s.value(QStringLiteral("heights")).toObject();
    // Heights are in points and keyed by the row number as text, as JSON object keys are strings.
    EXPECT_DOUBLE_EQ(heights.value(QStringLiteral("1")).toDouble(), 22.2);
    EXPECT_DOUBLE_EQ(heights.value(QStringLiteral("5")).toDouble(), 19.1);
    EXPECT_DOUBLE_EQ(heights.value(QStringLiteral("15")).toDouble(), 33);
    EXPECT_DOUBLE_EQ(heights.value(QStringLiteral("16")).toDouble(), 21);
    const QJsonObject widths = s.value(QStringLiteral("widths")).toObject();
    // Compares the whole part of the width, since the stored value may carry a fraction. Column A,
    // at 90 px, comes to 13.
    EXPECT_EQ(int(std::floor(widths.value(QStringLiteral("E")).toDouble())), 11);
    EXPECT_EQ(int(std::floor(widths.value(QStringLiteral("G")).toDouble())), 4);
    EXPECT_EQ(int(std::floor(widths.value(QStringLiteral("A")).toDouble())), 13);
}

TEST_F(StatementWorkbookTest, KindOneKeepsTheValuesOfColumnG)
{
    const QJsonObject s = write(example(10, 1))[0].toObject();
    EXPECT_EQ(value(s, "G4"), QStringLiteral("2.5"));
    // The amount of the tenth line, 10 * 2.5, stored as a value. The totals row still sums the
    // column by formula.
    EXPECT_EQ(value(s, "G13"), QStringLiteral("25"));
    EXPECT_TRUE(cell(s, "G4").value(QStringLiteral("bold")).toBool());
    EXPECT_EQ(value(s, "G14"), QStringLiteral("=SUM(G4:G13)"));
    EXPECT_EQ(value(s, "A14"), QStringLiteral("合计："));
}

TEST_F(StatementWorkbookTest, IdHeaderTextColumnsAndFewColumns)
{
    StatementWorkbook::Data d = example(2, 0);
    d.columns = {{QStringLiteral("ID"), 50}, {QStringLiteral("数量"), 50}, {QStringLiteral("电话"), 50}};
    d.rows = {{QStringLiteral("1"), QStringLiteral("007"), QStringLiteral("007")},
              {QStringLiteral("2"), QStringLiteral("1.5"), QStringLiteral("13800")}};
    const QJsonObject s = write(d)[0].toObject();
    // A caption that is exactly "ID" is put in brackets; the second write below shows that one
    // merely starting with ID stays as it is.
    EXPECT_EQ(value(s, "A3"), QStringLiteral("[ID]"));
    // The same input "007" stands in both columns, and the column decides: as a quantity it
    // becomes a number, under the third caption it stays text with the text format "@".
    EXPECT_EQ(cell(s, "B4").value(QStringLiteral("t")).toString(), QStringLiteral("int"));
    EXPECT_EQ(value(s, "C4"), QStringLiteral("007"));
    EXPECT_EQ(cell(s, "C4").value(QStringLiteral("fmt")).toString(), QStringLiteral("@"));
    // Fewer than four columns: no formula anywhere.
    for (const QJsonValue &c : s.value(QStringLiteral("cells")).toObject())
        EXPECT_FALSE(c.toObject().value(QStringLiteral("v")).toString().startsWith(u'='));
    // Two data lines in rows 4 and 5 put the totals caption in row 6, even without a sum beside
    // it.
    EXPECT_EQ(value(s, "A6"), QStringLiteral("合计："));

    d.columns[0].caption = QStringLiteral("ID号");
    EXPECT_EQ(value(write(d)[0].toObject(), "A3"), QStringLiteral("ID号"));
}

TEST_F(StatementWorkbookTest, RowsPastTheLimitGoOnOtherSheets)
{
    // A limit of 15 leaves 5 data lines a sheet: 12 rows on three sheets.
    const QJsonArray sheets = write(example(12, 0), 15);
    ASSERT_EQ(sheets.size(), 3);
    QStringList names;
    for (const QJsonValue &s : sheets)
        names.append(s.toObject().value(QStringLiteral("name")).toString());
    EXPECT_EQ(names, (QStringList{"数据表1", "数据表2", "数据表3"}));
    const QJsonObject second = sheets[1].toObject();
    EXPECT_EQ(value(second, "A1"), QStringLiteral("客户对账"));
    EXPECT_EQ(value(second, "A3"), QStringLiteral("送货日期"));
    EXPECT_EQ(value(second, "A4"), QStringLiteral("2026-12-06"));
    EXPECT_EQ(value(second, "A9"), QStringLiteral("合计："));
    EXPECT_EQ(value(second, "G9"), QStringLiteral("=SUM(G4:G8)"));
    const QJsonObject third = sheets[2].toObject();
    EXPECT_EQ(value(third, "A5"), QStringLiteral("2026-12-12"));
    EXPECT_EQ(value(third, "A6"), QStringLiteral("合计："));
    EXPECT_LE(third.value(QStringLiteral("maxrow")).toInt(), 15);
}

// A CSV file as LibreOffice writes it: fields in double quotes where they need them.
QList<QStringList> csvRows(const QString &text)
{
    // Reads character by character with one state, whether it is inside quotes. Inside, commas and
    // line breaks belong to the field, and a doubled quote stands for one: "a,""b""" gives a,"b".
    // Outside, a comma ends the field, LF ends the row and CR is dropped.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field.append(text[++i]);
            else if (c == u'"')
                quoted = false;
            else
                field.append(c);
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            // exchange() hands over the finished field and leaves an empty one for the next.
            row.append(std::exchange(field, QString()));
        } else if (c == u'\n') {
            row.append(std::exchange(field, QString()));
            rows.append(std::exchange(row, QStringList()));
        } else if (c != u'\r') {
            field.append(c);
        }
    }
    // Keeps a last row that has no line break after it. When the text ends in LF both are empty,
    // so no extra row appears.
    if (!field.isEmpty() || !row.isEmpty())
        rows.append(row << field);
    return rows;
}

TEST_F(StatementWorkbookTest, OpensInLibreOffice)
{
    // The tests install LibreOffice Calc (tools/install-deps); without it this fails rather
    // than skipping. Its registry module is what lets LibreOffice load a workbook.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // Resolves symbolic links first, as the command found in the path may be a link; the registry
    // directory is relative to the real program file.
    const QString registry =
        QFileInfo(QFileInfo(soffice).canonicalFilePath()).dir().filePath(QStringLiteral("../share/registry"));
    ASSERT_TRUE(!soffice.isEmpty() && QFile::exists(registry + QStringLiteral("/calc.xcd")))
        << "LibreOffice Calc is needed: install libreoffice-calc-nogui (tools/install-deps)";
    const QString file = dir.filePath(QStringLiteral("lo.xlsx"));
    QString error;
    ASSERT_TRUE(StatementWorkbook::Write(example(3, 0), file, &error)) << error.toStdString();
    // UTF-8 (76), comma and double quote, every cell as its number format shows it (the
    // ninth option), in a profile of the test's own, started as the document viewer starts it.
    const QString profile = dir.filePath(QStringLiteral("lo-profile"));
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(soffice,
            OfficeConverter::headlessArguments(soffice, profile) +
                QStringList{QStringLiteral("--convert-to"),
                            QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true"),
                            QStringLiteral("--outdir"), dir.path(), file});
    // Up to three minutes, as the first start also has to create the new profile.
    ASSERT_TRUE(p.waitForFinished(180000));
    // Without its first-start self-tests, which leave their log in the profile.
    EXPECT_FALSE(QFile::exists(profile + QStringLiteral("/user/GraphicsRenderTests.log")));
    // The converter names its output after the input, so lo.xlsx becomes lo.csv in the given
    // directory.
    QFile csv(dir.filePath(QStringLiteral("lo.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << p.readAllStandardError().constData();
    const QString text = QString::fromUtf8(csv.readAll());
    const QList<QStringList> rows = csvRows(text);
    // 3 head rows, 3 data lines and the totals row; fewer would make the direct accesses to
    // rows[2] and rows[6] below run past the end.
    ASSERT_GE(rows.size(), 7) << text.toStdString();
    // Takes the row number as in the workbook, from 1, but the column from 0, so at(4, 6) is G4.
    // Anything outside gives an empty string, and the comparison fails instead of the program.
    auto at = [&](int row, int column) {
        return row <= rows.size() && column < rows[row - 1].size() ? rows[row - 1][column] : QString();
    };
    EXPECT_EQ(at(1, 0), QStringLiteral("客户对账"));
    EXPECT_EQ(at(2, 0), QStringLiteral("2026年12月01日-2026年12月14日 对账单"));
    EXPECT_EQ(rows[2],
              (QStringList{"送货日期", "送货单号", "客户名称", "产品名称", "数量", "单价", "金额", "备注"}));
    // Each line's amount is computed from its quantity and price, as its format shows it.
    const char *amounts[] = {"2.50", "5.00", "7.50"};
    for (int line = 0; line < 3; ++line) {
        const int row = 4 + line;
        EXPECT_EQ(at(row, 1), QStringLiteral("0%1").arg(100 + line)) << row;
        EXPECT_EQ(at(row, 4), QString::number(line + 1)) << row;
        EXPECT_EQ(at(row, 5), QStringLiteral("2.5000")) << row;
        EXPECT_EQ(at(row, 6), QLatin1String(amounts[line])) << row;
    }
    // The totals row: its caption and the sum of the amounts, nothing else.
    EXPECT_EQ(rows[6], (QStringList{"合计：", "", "", "", "", "", "15.00", ""})) << text.toStdString();
    EXPECT_EQ(at(8, 0), QStringLiteral("审核:") + QString(26, u' ') + QStringLiteral("制表:张三"));
}

} // namespace
