// Workbooks as spreadsheet programs write them, each read whole and right through the
// reader the viewer and the import share: files of the regression set, and a year of
// twelve monthly sheets made here with xlwt and openpyxl.
#include "platform/sheet/SpreadsheetReader.h"
#include "tests/support/RegressionSet.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString realWorkbook(const char *name)
{
    return RegressionSet::file(QStringLiteral("real-workbooks"), QLatin1String(name));
}

// A Python script of the test, for Debian's interpreter (python3-xlwt, python3-openpyxl).
QString scriptFile(const QTemporaryDir &dir, const QString &name, const QByteArray &script)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(script) != script.size())
        return {};
    return f.fileName();
}

std::optional<SheetRows> readFirstSheet(const char *name, QStringList *sheetNames = nullptr)
{
    SpreadsheetReader reader;
    if (!reader.open(realWorkbook(name))) {
        ADD_FAILURE() << name << ": " << reader.error().toStdString();
        return std::nullopt;
    }
    if (sheetNames)
        *sheetNames = reader.sheetNames();
    std::optional<SheetRows> rows = reader.readSheet(0);
    if (!rows)
        ADD_FAILURE() << name << ": " << reader.error().toStdString();
    return rows;
}

// Three sheets of 25,000 × 60 with five cells each: every sheet is measured by itself.
TEST(RealWorkbooks, SparseSheetsAreEachMeasuredAlone)
{
    SpreadsheetReader reader;
    ASSERT_TRUE(reader.open(realWorkbook("xls-three-sparse-sheets.xls"))) << reader.error().toStdString();
    ASSERT_EQ(reader.sheetNames(),
              (QStringList{QStringLiteral("1月"), QStringLiteral("2月"), QStringLiteral("3月")}));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::optional<SheetRows> rows = reader.readSheet(i);
        ASSERT_TRUE(rows) << reader.error().toStdString();
        EXPECT_EQ(rows->rowCount(), 25000);
        EXPECT_EQ(rows->columnCount, 60);
        EXPECT_EQ(rows->rows.at(0), (QStringList{QStringLiteral("产品编号"), QStringLiteral("产品名称")}));
        EXPECT_EQ(rows->rows.at(1), (QStringList{QStringLiteral("G0001"), QStringLiteral("可乐")}));
        EXPECT_EQ(rows->cell(24999, 59), QStringLiteral("合计"));
        int cells = 0;
        for (const QStringList &row : rows->rows)
            for (const QString &cell : row)
                cells += cell.isEmpty() ? 0 : 1;
        EXPECT_EQ(cells, 5);
    }
}

// A day number past 9999-12-31 under a date format is read as its number, in either
// format, as spreadsheet programs keep it (they show ####); the cells around it as usual.
TEST(RealWorkbooks, ADatePastTheCalendarReadsAsItsNumber)
{
    const QList<QStringList> expected = {
        {"产品编号", "入库日期", "金额"},
        {"G001", "2024-03-15", "12.5"},
        {"G002", "3000000", "99"},
        {"G003", "2024-03-16", "1"},
    };
    for (const char *name : {"xls-date-cell-3000000.xls", "xls-date-cell-3000000-libreoffice.xls",
                             "xlsx-date-cell-3000000.xlsx"}) {
        SCOPED_TRACE(name);
        const std::optional<SheetRows> rows = readFirstSheet(name);
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows->rows, QVector<QStringList>(expected.begin(), expected.end()));
    }
}

// A formula's text result longer than one record of a .xls goes on in CONTINUE records.
TEST(RealWorkbooks, LongFormulaTextsReadWhole)
{
    for (const char *name :
         {"xls-long-formula-text-libreoffice.xls", "xlsx-long-formula-text-libreoffice.xlsx"}) {
        SCOPED_TRACE(name);
        const std::optional<SheetRows> rows = readFirstSheet(name);
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows->cell(0, 0), QStringLiteral("长文本公式"));
        EXPECT_EQ(rows->cell(0, 1), QStringLiteral("商品").repeated(3000));
        EXPECT_EQ(rows->cell(0, 2), QStringLiteral("ab").repeated(5000));
    }
}

// Twelve monthly sheets of 6,000 rows × 60 columns: a code and 59 numbers a row.
const QByteArray kYearScript = R"PY(
import sys
folder, kind = sys.argv[1], sys.argv[2]
months = ['%d月' % m for m in range(1, 13)]
def value(m, r, c):
    return 'G%02d-%05d' % (m, r) if c == 0 else (m * 100000 + r) * 100 + c
if kind == 'xls':
    import xlwt
    wb = xlwt.Workbook(encoding='utf-8')
    for m, name in enumerate(months, start=1):
        ws = wb.add_sheet(name)
        for r in range(6000):
            row = ws.row(r)
            for c in range(60):
                row.write(c, value(m, r, c))
            if r % 1000 == 999:
                ws.flush_row_data()
    wb.save(folder + '/year.xls')
else:
    import openpyxl
    wb = openpyxl.Workbook(write_only=True)
    for m, name in enumerate(months, start=1):
        ws = wb.create_sheet(name)
        for r in range(6000):
            ws.append([value(m, r, c) for c in range(60)])
    wb.save(folder + '/year.xlsx')
)PY";

TEST(RealWorkbooks, AYearOfTwelveMonthlySheetsReadsWholeAsXlsAndXlsx)
{
    QTemporaryDir dir;
    const QString script = scriptFile(dir, QStringLiteral("year.py"), kYearScript);
    ASSERT_FALSE(script.isEmpty());
    // Both written at once: each takes seconds.
    QProcess writers[2];
    const char *kinds[] = {"xls", "xlsx"};
    for (int i = 0; i < 2; ++i)
        writers[i].start(QStringLiteral("/usr/bin/python3"), {script, dir.path(), QLatin1String(kinds[i])});
    for (QProcess &p : writers) {
        ASSERT_TRUE(p.waitForFinished(300000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    QStringList months;
    for (int m = 1; m <= 12; ++m)
        months << QStringLiteral("%1月").arg(m);
    for (const char *kind : kinds) {
        SCOPED_TRACE(kind);
        SpreadsheetReader reader;
        ASSERT_TRUE(reader.open(dir.filePath(QStringLiteral("year.") + QLatin1String(kind))))
            << reader.error().toStdString();
        ASSERT_EQ(reader.sheetNames(), months);
        qint64 cells = 0;
        for (int m = 1; m <= 12; ++m) {
            const std::optional<SheetRows> rows = reader.readSheet(m - 1);
            ASSERT_TRUE(rows) << reader.error().toStdString();
            ASSERT_EQ(rows->rowCount(), 6000);
            ASSERT_EQ(rows->columnCount, 60);
            for (int r = 0; r < 6000; ++r) {
                const QStringList &row = rows->rows.at(r);
                ASSERT_EQ(row.size(), 60);
                ASSERT_EQ(
                    row.at(0),
                    QStringLiteral("G%1-%2").arg(m, 2, 10, QLatin1Char('0')).arg(r, 5, 10, QLatin1Char('0')));
                const qint64 base = (m * 100000ll + r) * 100;
                for (int c = 1; c < 60; ++c)
                    ASSERT_EQ(row.at(c), QString::number(base + c))
                        << "month " << m << " row " << r << " column " << c;
                cells += row.size();
            }
        }
        EXPECT_EQ(cells, 4320000);
    }
}

} // namespace

namespace {

// LibreOffice writes a name of Chinese and Latin text as runs of rich text, each with its
// font: a sheet of such names as long as the format allows must fit the reader's limit on
// the shared strings. Measured on 2,000 rows that LibreOffice itself wrote, which read back
// whole.
const QByteArray kRichNamesScript = R"PY(
import sys, zipfile, openpyxl
folder = sys.argv[1]
if sys.argv[2] == 'write':
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.append(['编号', '名称', '客户'])
    for i in range(1, 2001):
        ws.append(['P%05d' % i, '螺丝 M%d 不锈钢 Steel-%d' % (i % 20, i), 'ABC贸易有限公司 Ltd %d' % i])
    wb.save(folder + '/names.xlsx')
else:
    print(zipfile.ZipFile(folder + '/lo/names.xlsx').getinfo('xl/sharedStrings.xml').file_size)
)PY";

QString runNamesScript(const QString &folder, const char *step)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {folder + QStringLiteral("/names.py"), folder, QLatin1String(step)});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(RealWorkbooks, TheSharedStringsOfASheetOfRichTextNamesAsLongAsTheFormatAllowsFit)
{
    QTemporaryDir dir;
    ASSERT_FALSE(scriptFile(dir, QStringLiteral("names.py"), kRichNamesScript).isEmpty());
    runNamesScript(dir.path(), "write");
    QProcess soffice;
    soffice.start(QStringLiteral("soffice"),
                  {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                   QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                   QStringLiteral("--outdir"), dir.filePath(QStringLiteral("lo")),
                   dir.filePath(QStringLiteral("names.xlsx"))});
    ASSERT_TRUE(soffice.waitForFinished(180000)) << "LibreOffice Calc (libreoffice-calc-nogui) is needed";
    const QString file = dir.filePath(QStringLiteral("lo/names.xlsx"));
    ASSERT_TRUE(QFile::exists(file)) << soffice.readAllStandardError().toStdString();

    SpreadsheetReader reader;
    ASSERT_TRUE(reader.open(file)) << reader.error().toStdString();
    const std::optional<SheetRows> rows = reader.readSheet(0);
    ASSERT_TRUE(rows) << reader.error().toStdString();
    ASSERT_EQ(rows->rowCount(), 2001);
    EXPECT_EQ(rows->cell(7, 1), QStringLiteral("螺丝 M7 不锈钢 Steel-7"));
    EXPECT_EQ(rows->cell(2000, 2), QStringLiteral("ABC贸易有限公司 Ltd 2000"));

    const qint64 bytes = runNamesScript(dir.path(), "measure").toLongLong();
    ASSERT_GT(bytes, 2000 * 500) << "the names are not written as rich text";
    const qint64 perRow = bytes / 2000 + 1;
    EXPECT_GE(SheetLimits().maxStringsXmlBytes, perRow * 1048576);
    // A file of that many rows packs its strings as well as this one does.
    EXPECT_LE(bytes, QFileInfo(file).size() * SheetLimits().stringsXmlPerFileByte);
}

} // namespace
