// The spreadsheet reader against real workbooks: the same sheet written by two other
// programs' libraries as .xls (xlwt) and .xlsx (openpyxl), hand-made packages for what
// those libraries do not write, and damaged or hostile files.
#include "platform/sheet/SpreadsheetReader.h"
#include "platform/sheet/SheetCellText.h"
#include "platform/sheet/SheetRowsBuilder.h"
#include "platform/xls/XlsWriter.h"
#include "tests/support/LargeWorkbook.h"
#include "tests/support/RegressionSet.h"
#include "tests/support/ResourceCap.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <cctype>
#include <limits>
#include <memory>

namespace {

// Runs a Python script of the test with Debian's interpreter, where python3-xlwt and
// python3-openpyxl are installed (tools/install-deps); the folder is its first argument,
// the group of files to make its second.
void runPython(const QString &folder, const QByteArray &script, const QString &group)
{
    QFile f(folder + QStringLiteral("/make.py"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(script);
    // Closed before the interpreter starts, so that the buffered script is on disk when Python
    // reads it.
    f.close();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {f.fileName(), folder, group});
    // False after two minutes, and also when the interpreter could not be started. The ASSERT
    // macros return from the function they stand in, which is why this one returns void.
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// The script writes one table twice. The keys of formats are zero-based columns, so the openpyxl
// half, which counts cells from 1, looks them up with c - 1. None writes no cell: the header's
// third column has no name, and the second data row is missing from the file altogether although
// its place must still show up in what is read. The group argument is not looked at.
const QByteArray kSameSheet = R"PY(
import sys, datetime, xlwt, openpyxl
folder = sys.argv[1]
header = ['编号', '名称', None, '数量', '单价', '是否', '日期', '时间点', '时刻', '中文日期', '金额', '大数', '小数']
rows = [
    ['A-1', '  螺丝 M6  ', 'x', 3, 2.675, True, datetime.date(2023, 8, 7),
     datetime.datetime(2023, 8, 7, 13, 5, 9), datetime.time(13, 5, 9), 45000, 45000.5, 123456789012345678.0, 1e-7],
    [None] * 13,
    ['B-2', "O'Neil", None, 0.1 + 0.2, -12.5, False, datetime.date(1900, 1, 1),
     datetime.datetime(1999, 12, 31, 23, 59, 59), datetime.time(0, 0, 1), 60, 3.0, -0.0, 100],
]
formats = {6: 'yyyy-mm-dd', 7: 'yyyy-mm-dd hh:mm:ss', 8: 'hh:mm:ss', 9: 'yyyy"年"m"月"d"日"', 10: '0.00'}

wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('货品`表')
for c, v in enumerate(header):
    if v is not None:
        ws.write(0, c, v)
for r, row in enumerate(rows, start=1):
    for c, v in enumerate(row):
        if v is None:
            continue
        if c in formats:
            ws.write(r, c, v, xlwt.easyxf(num_format_str=formats[c]))
        else:
            ws.write(r, c, v)
wb.add_sheet('Empty')
wb.save(folder + '/same.xls')

wb = openpyxl.Workbook()
ws = wb.active
ws.title = '货品`表'
for c, v in enumerate(header, start=1):
    if v is not None:
        ws.cell(1, c, v)
for r, row in enumerate(rows, start=2):
    for c, v in enumerate(row, start=1):
        if v is None:
            continue
        cell = ws.cell(r, c, v)
        if c - 1 in formats:
            cell.number_format = formats[c - 1]
wb.create_sheet('Empty')
wb.save(folder + '/same.xlsx')
)PY";

// The files a script makes, made once for the whole test program: the larger ones take
// seconds to write.
QString scriptFolder(const QByteArray &script, const QString &group)
{
    // Static, so the folders outlast the single tests and are deleted when the program ends. A
    // QTemporaryDir cannot be copied, hence the shared pointer as the hash's value. Script and
    // group together are the key: the same script run for another group gets a folder of its own.
    static QHash<QByteArray, std::shared_ptr<QTemporaryDir>> folders;
    // A key not seen before is inserted with a null pointer, which the test below takes as the
    // sign to run the script. The reference stays good because nothing else is inserted while it
    // is in use.
    std::shared_ptr<QTemporaryDir> &dir = folders[script + group.toUtf8()];
    if (!dir) {
        dir = std::make_shared<QTemporaryDir>();
        runPython(dir->path(), script, group);
    }
    return dir->path();
}

class SpreadsheetReaderTest : public ::testing::Test
{
protected:
    // For files a test writes itself. The folder that make() gives is shared with later tests, so
    // writing there would change what they find.
    QTemporaryDir dir;
    QString folder;
    QString file(const char *name) const
    {
        // Before make() is called the name is looked up in the test's own directory, afterwards in
        // the script's folder; make() therefore has to come before the first file() that means a
        // scripted workbook.
        return (folder.isEmpty() ? dir.path() : folder) + u'/' + QLatin1String(name);
    }
    void make(const QByteArray &script, const char *group = "")
    {
        folder = scriptFolder(script, QLatin1String(group));
    }
};

TEST_F(SpreadsheetReaderTest, SameSheetGivesTheSameRowsAsXlsAndXlsx)
{
    make(kSameSheet, "same");
    // What a cell reads as depends on its value and on whether its format is a date or time, not
    // on the number of decimals: 45000.5 under 0.00 stays 45000.5. Under a date format 45000 is
    // 2023-03-15, and 60 is 1900-02-29, a day that never was but that the 1900 day count includes.
    const QList<QStringList> expected = {
        {"编号", "名称", "", "数量", "单价", "是否", "日期", "时间点", "时刻", "中文日期", "金额", "大数",
         "小数"},
        {"A-1", "  螺丝 M6  ", "x", "3", "2.675", "TRUE", "2023-08-07", "2023-08-07 13:05:09", "13:05:09",
         "2023-03-15", "45000.5", "123456789012345680", "1e-07"},
        {},
        {"B-2", "O'Neil", "", "0.30000000000000004", "-12.5", "FALSE", "1900-01-01", "1999-12-31 23:59:59",
         "00:00:01", "1900-02-29", "3", "0", "100"},
    };
    // openpyxl writes a number with 16 significant digits, so two of its numbers are not the
    // doubles xlwt stores: each reads as the number its file holds.
    QList<QStringList> xlsxExpected = expected;
    // Sixteen digits of 123456789012345678 are 1.234567890123457e+17, which reads as
    // 123456789012345700. In the same way 0.1 + 0.2 is cut to 0.3, where xlwt keeps the double
    // that needs seventeen digits.
    xlsxExpected[1][11] = QStringLiteral("123456789012345700");
    xlsxExpected[3][3] = QStringLiteral("0.3");
    for (const char *name : {"same.xls", "same.xlsx"}) {
        SCOPED_TRACE(name);
        const QList<QStringList> &wanted = QByteArray(name).endsWith(".xlsx") ? xlsxExpected : expected;
        SpreadsheetReader reader;
        ASSERT_TRUE(reader.open(file(name))) << reader.error().toStdString();
        EXPECT_EQ(reader.sheetNames(), (QStringList{QStringLiteral("货品`表"), QStringLiteral("Empty")}));
        const std::optional<SheetRows> rows = reader.readSheet(0);
        ASSERT_TRUE(rows) << reader.error().toStdString();
        ASSERT_EQ(rows->rowCount(), wanted.size());
        EXPECT_EQ(rows->columnCount, 13);
        // A cell past the end of the expected list is expected to be empty, so the blank row can
        // be written as {} above and the check does not depend on whether the reader pads its
        // short rows.
        for (int r = 0; r < wanted.size(); ++r)
            for (int c = 0; c < 13; ++c)
                EXPECT_EQ(rows->cell(r, c), c < wanted[r].size() ? wanted[r][c] : QString())
                    << "row " << r << " column " << c;
        // The first row serves as the column names. A column with no header text is named by F and
        // its one-based position, so the third becomes F3; mid(1, 3) takes it together with its
        // two neighbours.
        EXPECT_EQ(rows->columnNames().mid(1, 3),
                  (QStringList{QStringLiteral("名称"), QStringLiteral("F3"), QStringLiteral("数量")}));

        // A sheet with no cells is a successful read of no rows, which differs from a sheet that
        // does not exist: with two sheets, index 2 gives no value and sets the error. The reader
        // stays usable after either.
        const std::optional<SheetRows> empty = reader.readSheet(QStringLiteral("Empty"));
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->rowCount(), 0);
        EXPECT_FALSE(reader.readSheet(2));
        EXPECT_EQ(reader.error(), QStringLiteral("工作表不存在。"));
    }
}

// Packages written byte by byte, for what the libraries above never write.
const QByteArray kHandMade = R"PY(
import sys, zipfile
folder = sys.argv[1]
CT = '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'
ROOT_RELS = ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
             '</Relationships>')
WB = ('<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">{pr}<sheets>'
      '<sheet name="数据" sheetId="1" r:id="rId1"/><sheet name="图表" sheetId="2" r:id="rId9"/></sheets></workbook>')
WB_RELS = ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
           '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
           '<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet" Target="chartsheets/sheet1.xml"/>'
           '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="/xl/sharedStrings.xml"/>'
           '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
           '</Relationships>')
STYLES = ('<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
          '<numFmts count="1"><numFmt numFmtId="164" formatCode="[$-804]yyyy&quot;年&quot;m&quot;月&quot;"/></numFmts>'
          '<cellStyleXfs count="1"><xf numFmtId="22"/></cellStyleXfs>'
          '<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/></cellXfs></styleSheet>')
SST = ('<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
       '<si><t>编号</t></si><si><r><t>富</t></r><r><rPr><b/></rPr><t xml:space="preserve">文本 </t></r><rPh><t>フ</t></rPh></si>'
       '<si><t>a_x000D_b_x005F_x0041_</t></si></sst>')
SHEET = ('<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
         '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="inlineStr"><is><t>内联</t></is></c></row>'
         '<row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2"><f>1+1</f><v>2</v></c><c r="C2" t="str"><f>"x"</f><v>算出</v></c>'
         '<c r="D2" t="b"><v>1</v></c><c r="E2" t="e"><v>#DIV/0!</v></c><c r="F2" s="1"><v>45000</v></c>'
         '<c r="G2" s="2"><v>45000</v></c><c r="H2" t="s"><v>2</v></c><c r="I2" t="d" s="1"><v>2023-08-07T00:00:00</v></c></row>'
         '<row><c><v>7</v></c><c t="s"><v>99</v></c><c><v>8</v></c></row>'
         '</sheetData></worksheet>')

def package(name, sheet=SHEET, sst=SST, pr='', extra=None):
    with zipfile.ZipFile(folder + '/' + name, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', CT)
        z.writestr('_rels/.rels', ROOT_RELS)
        z.writestr('xl/workbook.xml', WB.format(pr=pr))
        z.writestr('xl/_rels/workbook.xml.rels', WB_RELS)
        z.writestr('xl/styles.xml', STYLES)
        if sst is not None:
            z.writestr('xl/sharedStrings.xml', sst)
        if sheet is not None:
            z.writestr('xl/worksheets/sheet1.xml', sheet)
        for k, v in (extra or {}).items():
            z.writestr(k, v)

group = sys.argv[2]
if group == 'small':
    package('handmade.xlsx')
    package('date1904.xlsx', pr='<workbookPr date1904="1"/>')
head = '<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
tail = '</sheetData></worksheet>'
if group == 'million':
    empty_rows = ''.join('<row r="%d"><c r="A%d" s="1"/></row>' % (i, i) for i in range(2, 1000002))
    package('million-empty-rows.xlsx', sheet=head + '<row r="1"><c r="A1" t="s"><v>0</v></c></row>' + empty_rows + tail)
def bomb(name, block):
    with zipfile.ZipFile(folder + '/' + name, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('_rels/.rels', ROOT_RELS)
        z.writestr('xl/workbook.xml', WB.format(pr=''))
        z.writestr('xl/_rels/workbook.xml.rels', WB_RELS)
        z.writestr('xl/styles.xml', STYLES)
        z.writestr('xl/sharedStrings.xml', SST)
        with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:
            f.write(head.encode())
            for _ in range(300):
                f.write(block)
            f.write(tail.encode())
# 300 MB unpacked from well under 1 MB: of rows (spaced as a writer may space its markup,
# which the reader passes over quicker than tags), and of one endless text.
if group == 'zip-bomb':
    bomb('zip-bomb.xlsx', (b'<row r="2"/>' + b' ' * ((1 << 19) - 12)) * 2)
if group == 'endless-text':
    bomb('endless-text.xlsx', b' ' * (1 << 20))
# Shared strings of 200 MB of rich-text markup from some 200 KB: more than a small file's
# strings may unpack to.
if group == 'strings-bomb':
    with zipfile.ZipFile(folder + '/strings-bomb.xlsx', 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('_rels/.rels', ROOT_RELS)
        z.writestr('xl/workbook.xml', WB.format(pr=''))
        z.writestr('xl/_rels/workbook.xml.rels', WB_RELS)
        z.writestr('xl/styles.xml', STYLES)
        z.writestr('xl/worksheets/sheet1.xml', SHEET)
        with z.open('xl/sharedStrings.xml', 'w', force_zip64=True) as f:
            f.write(b'<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><r>')
            for _ in range(200):
                f.write(b'<rPr><b/></rPr>' * ((1 << 20) // 15))
            f.write(b'<t>x</t></r></si></sst>')
# Two string tables named, in one order and in the other, under the same ids: the first
# in the relations' order is the one read.
STRINGS_B = SST.replace('编号', '第二表')
for name, first, second in (('strings-a-first.xlsx', ('rId2', 'sharedStrings.xml'), ('rId4', 'strings2.xml')),
                            ('strings-b-first.xlsx', ('rId4', 'strings2.xml'), ('rId2', 'sharedStrings.xml'))):
    if group != 'small':
        break
    rel = '<Relationship Id="%s" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="%s"/>'
    rels = WB_RELS.replace(rel % ('rId2', '/xl/sharedStrings.xml'), rel % first + rel % second)
    with zipfile.ZipFile(folder + '/' + name, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('_rels/.rels', ROOT_RELS)
        z.writestr('xl/workbook.xml', WB.format(pr=''))
        z.writestr('xl/_rels/workbook.xml.rels', rels)
        z.writestr('xl/styles.xml', STYLES)
        z.writestr('xl/sharedStrings.xml', SST)
        z.writestr('xl/strings2.xml', STRINGS_B)
        z.writestr('xl/worksheets/sheet1.xml', SHEET)
if group == 'small':
    package('huge-dimension.xlsx', sheet=head + '<dimension ref="A1:XFD1048576"/><row r="1"><c r="A1"><v>1</v></c>'
            '</row><row r="1048576"><c r="XFD1048576"><v>2</v></c></row>' + tail)
    package('bad-ref.xlsx', sheet=head + '<row r="1"><c r="XFE1"><v>1</v></c></row>' + tail)
    laughs = ('<?xml version="1.0"?><!DOCTYPE sst [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">'
              '<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">]>'
              '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>&d;&d;&d;</t></si></sst>')
    package('entities.xlsx', sst=laughs)
    with zipfile.ZipFile(folder + '/no-workbook.xlsx', 'w') as z:
        z.writestr('hello.txt', 'hello')
    package('no-sheet-part.xlsx', sheet=None)
    package('broken-xml.xlsx', sheet=head + '<row r="1"><c r="A1"><v>1</v></row>' + tail)
    with open(folder + '/truncated.xlsx', 'wb') as f:
        f.write(open(folder + '/handmade.xlsx', 'rb').read()[:300])
    with open(folder + '/text.xls', 'w') as f:
        f.write('编号,名称\n1,2\n')
)PY";

TEST_F(SpreadsheetReaderTest, XlsxCellKindsFormulasRichTextAndEscapes)
{
    make(kHandMade, "small");
    SpreadsheetReader reader;
    ASSERT_TRUE(reader.open(file("handmade.xlsx"))) << reader.error().toStdString();
    // The workbook names two sheets, but the relation of the second leads to a chartsheet.
    EXPECT_EQ(reader.sheetNames(),
              QStringList{QStringLiteral("数据")}); // the chart sheet is no sheet of cells
    const std::optional<SheetRows> rows = reader.readSheet(0);
    ASSERT_TRUE(rows) << reader.error().toStdString();
    ASSERT_EQ(rows->rowCount(), 3);
    // B1 is not in the file, and the gap it leaves is filled with an empty string so that C1 keeps
    // its column.
    EXPECT_EQ(rows->rows[0], (QStringList{QStringLiteral("编号"), QString(), QStringLiteral("内联")}));
    // The two runs of the rich text are joined, its phonetic text is left out and its trailing
    // space kept. Formula cells give the result stored with them. In the escaped string _x000D_
    // becomes a carriage return and _x005F_ an underscore; the _x0041_ that then stands there is
    // text and must not be decoded a second time into A. The ISO date at midnight is under a date
    // format, so it reads without its time.
    EXPECT_EQ(rows->rows[1],
              (QStringList{QStringLiteral("富文本 "), QStringLiteral("2"), QStringLiteral("算出"),
                           QStringLiteral("TRUE"), QStringLiteral("#DIV/0!"), QStringLiteral("2023-03-15"),
                           QStringLiteral("2023-03-15"), QStringLiteral("a\rb_x0041_"),
                           QStringLiteral("2023-08-07")}));
    // Cells without a reference follow each other; an index past the strings is empty.
    EXPECT_EQ(rows->rows[2], (QStringList{QStringLiteral("7"), QString(), QStringLiteral("8")}));

    // The same reader is opened again on another file, which has to replace the first one's
    // sheets, strings and date system.
    ASSERT_TRUE(reader.open(file("date1904.xlsx")));
    // Day 0 is 1904-01-01 in this workbook, which puts a given number 1462 days later than in the
    // 1900 system: 45000 moves from 2023-03-15 to 2027-03-16.
    EXPECT_EQ(reader.readSheet(0)->cell(1, 5), QStringLiteral("2027-03-16"));
}

TEST_F(SpreadsheetReaderTest, OfTwoStringTablesTheFirstNamedIsRead)
{
    make(kHandMade, "small");
    // Both files hold both tables, and A1 is string 0, the one entry in which the tables differ.
    // In the second file rId4 stands before rId2, so a reader that went by the id or by the usual
    // part name would give the wrong text there.
    for (const auto &[name, first] :
         {std::pair{"strings-a-first.xlsx", u"编号"}, {"strings-b-first.xlsx", u"第二表"}}) {
        SpreadsheetReader reader;
        ASSERT_TRUE(reader.open(file(name))) << name << reader.error().toStdString();
        const std::optional<SheetRows> rows = reader.readSheet(0);
        ASSERT_TRUE(rows) << name << reader.error().toStdString();
        EXPECT_EQ(rows->cell(0, 0), QString::fromUtf16(first)) << name;
    }
}

TEST_F(SpreadsheetReaderTest, MillionEmptyRowsReadAsTheRowsWithText)
{
    make(kHandMade, "million");
    SpreadsheetReader reader;
    ASSERT_TRUE(reader.open(file("million-empty-rows.xlsx"))) << reader.error().toStdString();
    const std::optional<SheetRows> rows = reader.readSheet(0);
    ASSERT_TRUE(rows) << reader.error().toStdString();
    // Rows 2 to 1000001 each have a styled cell without a value. Rows after the last text are not
    // counted, whereas an empty row between filled ones keeps its place, as the two-format test
    // above shows.
    EXPECT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->columnNames(), QStringList{QStringLiteral("编号")});
}

// One damaged file and how it is refused, shared by the .xlsx and .xls suites. The .xls test
// expects each of its files to be refused by open() and reads neither atOpen nor group.
struct DamagedCase
{
    const char *file;
    const char *message; // the start of the reader's message
    bool atOpen;         // refused by open(), else by readSheet()
    // The bombs have groups of their own, so their slow files are written when such a case runs
    // and not along with the small ones.
    const char *group = "small";
};

// "zip-bomb.xlsx" names its case zip_bomb_xlsx.
std::string damagedCaseName(const ::testing::TestParamInfo<DamagedCase> &info)
{
    // GoogleTest takes letters, digits and underscores in a parameter's name and needs the names
    // of one instantiation to differ. Since the name comes from the file alone, a file can stand
    // in just one case of a suite.
    std::string name = info.param.file;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// Takes make() and file() from the fixture and the case from the parameter interface; the cases of
// an instantiation run against the TEST_P bodies of this class and no others.
class DamagedFileTest : public SpreadsheetReaderTest, public ::testing::WithParamInterface<DamagedCase>
{
};

TEST_P(DamagedFileTest, GivesItsMessage)
{
    make(kHandMade, GetParam().group);
    const DamagedCase &c = GetParam();
    SpreadsheetReader reader;
    const bool opened = reader.open(file(c.file));
    // The two stages are told apart because a caller meets them at different moments: damage in
    // the workbook's frame or its strings shows when opening, damage in a sheet's part when that
    // sheet is read. In the second case open() has to succeed, or the message would come from the
    // wrong stage.
    if (c.atOpen) {
        EXPECT_FALSE(opened);
    } else {
        ASSERT_TRUE(opened) << reader.error().toStdString();
        EXPECT_FALSE(reader.readSheet(0));
    }
    EXPECT_TRUE(reader.error().startsWith(QString::fromUtf8(c.message))) << reader.error().toStdString();
}

// A sheet is unpacked when it is read and the strings when the file is opened, so the sheet bombs
// open and the strings bomb does not. XFE1 is one column past the last, XFD, which is column
// 16384. The truncated file keeps its first 300 bytes and so loses the zip directory, which stands
// at the end. The script makes no missing.xlsx; that case is about a path that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Xlsx, DamagedFileTest,
    ::testing::Values(
        DamagedCase{"zip-bomb.xlsx", "文件内容过大，超出可读取的范围。", false, "zip-bomb"},
        DamagedCase{"endless-text.xlsx", "文件内容过大，超出可读取的范围。", false, "endless-text"},
        DamagedCase{"strings-bomb.xlsx", "文件内容过大，超出可读取的范围。", true, "strings-bomb"},
        DamagedCase{"entities.xlsx", "文件含有不允许的文档类型定义", true},
        DamagedCase{"huge-dimension.xlsx", "工作表过大（1048576 行 × 16384 列）", false},
        DamagedCase{"bad-ref.xlsx", "文件已损坏：单元格位置“XFE1”无效。", false},
        DamagedCase{"no-workbook.xlsx", "不是Excel工作簿（.xls或.xlsx）。", true},
        DamagedCase{"no-sheet-part.xlsx", "文件已损坏：缺少xl/worksheets/sheet1.xml。", false},
        DamagedCase{"broken-xml.xlsx", "文件已损坏：xl/worksheets/sheet1.xml", false},
        DamagedCase{"truncated.xlsx", "文件已损坏：无法打开压缩的工作簿。", true},
        DamagedCase{"text.xls", "不是Excel工作簿（.xls或.xlsx）。", true},
        DamagedCase{"missing.xlsx", "文件不存在。", true}),
    damagedCaseName);

// Workbooks of xlwt with one field each changed to what a hostile file would claim.
const QByteArray kDamagedXls = R"PY(
import sys, struct, xlwt
folder = sys.argv[1]
def book(path, huge_date=False):
    wb = xlwt.Workbook(encoding='utf-8')
    ws = wb.add_sheet('S')
    for c, v in enumerate(['甲', '乙', '丙']):
        ws.write(0, c, v)
    ws.write(1, 0, 2000000000 if huge_date else 5, xlwt.easyxf(num_format_str='yyyy-mm-dd'))
    ws.write(1, 1, 2000000000)
    wb.save(path)
    return open(path, 'rb').read()
good = book(folder + '/good.xls')
book(folder + '/huge-date.xls', huge_date=True)
def patched(name, data):
    open(folder + '/' + name, 'wb').write(data)
b = bytearray(good)
i = b.find(b'\x00\x02\x0e\x00')
b[i + 8:i + 12] = struct.pack('<I', 0xFFFFFFFF)
patched('huge-dimension.xls', bytes(b))
b = bytearray(good)
i = b.find(b'\xfc\x00')
while struct.unpack('<II', b[i + 4:i + 12]) != (3, 3):
    i = b.find(b'\xfc\x00', i + 1)
b[i + 8:i + 12] = struct.pack('<I', 0x7FFFFFFF)
patched('sst-count.xls', bytes(b))
b = bytearray(good)
i = b.find('Workbook'.encode('utf-16-le'))
name = 'EncryptedPackage'.encode('utf-16-le') + b'\0\0'
b[i:i + 64] = name + b'\0' * (64 - len(name))
b[i + 64:i + 66] = struct.pack('<H', len(name))
patched('encrypted.xls', bytes(b))
patched('truncated.xls', good[:1536])
b = bytearray(good)
b[48:52] = struct.pack('<I', 0x7FFFFFF0)
patched('bad-directory.xls', bytes(b))
)PY";

// A class of its own rather than more cases for DamagedFileTest, since every case given to a
// fixture runs through that fixture's test body, and this one has a different script and an
// undamaged workbook to read first.
class DamagedXlsTest : public SpreadsheetReaderTest, public ::testing::WithParamInterface<DamagedCase>
{
};

// A day number past 9999-12-31 under a date format is no damage: the cell reads as its
// number, as spreadsheet programs keep it.
TEST_F(SpreadsheetReaderTest, ADatePastTheCalendarReadsAsItsNumber)
{
    make(kDamagedXls, "xls");
    SpreadsheetReader reader;
    ASSERT_TRUE(reader.open(file("huge-date.xls"))) << reader.error().toStdString();
    const std::optional<SheetRows> rows = reader.readSheet(0);
    ASSERT_TRUE(rows) << reader.error().toStdString();
    // The first cell has the date format and the second none, yet both give the same digits: past
    // the calendar the format has no effect.
    EXPECT_EQ(rows->rows.at(1), (QStringList{QStringLiteral("2000000000"), QStringLiteral("2000000000")}));
}

TEST_P(DamagedXlsTest, GivesItsMessage)
{
    make(kDamagedXls, "xls");
    // The unpatched workbook is read first. It shows that the base file is sound, so a refusal
    // below comes from the one field that was changed and not from something xlwt writes.
    SpreadsheetReader good;
    ASSERT_TRUE(good.open(file("good.xls"))) << good.error().toStdString();
    EXPECT_EQ(good.readSheet(0)->cell(1, 1), QStringLiteral("2000000000"));
    const DamagedCase &c = GetParam();
    SpreadsheetReader reader;
    EXPECT_FALSE(reader.open(file(c.file)));
    EXPECT_TRUE(reader.error().startsWith(QString::fromUtf8(c.message))) << reader.error().toStdString();
}

// The dimension claims 4294967295 rows for a sheet of two, and the string table claims 0x7FFFFFFF
// strings where three are stored: the claims have to be refused rather than used as sizes. Here
// the size is already judged at opening, unlike the .xlsx case, which fails at readSheet(). The
// encrypted file is told by the name of a stream in its directory.
INSTANTIATE_TEST_SUITE_P(
    Xls, DamagedXlsTest,
    ::testing::Values(DamagedCase{"huge-dimension.xls", "工作表过大（4294967295 行 × 3 列）", true},
                      DamagedCase{"sst-count.xls", "文件已损坏：共享字符串表无效。", true},
                      DamagedCase{"encrypted.xls", "工作簿已加密，无法读取。", true},
                      DamagedCase{"truncated.xls", "文件已损坏：", true},
                      DamagedCase{"bad-directory.xls", "文件已损坏：", true}));

// Our own writer's workbooks read back: strings from the shared-string table, numbers
// from their records, several sheets.
TEST_F(SpreadsheetReaderTest, ReadsWorkbooksOfOurOwnWriter)
{
    // A new writer already has a sheet, Sheet1. addSheet() adds a second and makes it the target
    // of the writes that follow, so the order of these calls decides which sheet a cell lands on.
    XlsWriter writer;
    writer.writeText(0, 0, QStringLiteral("产品编号"));
    writer.writeText(0, 1, QStringLiteral("单价"));
    writer.writeText(1, 0, QStringLiteral("P-001"));
    writer.writeNumber(1, 1, 12.5);
    writer.addSheet(QStringLiteral("第二页"));
    writer.writeNumber(2, 3, 7);
    QString why;
    // make() is not called in this test, so the file goes to the test's own directory and not to a
    // shared folder.
    ASSERT_TRUE(writer.save(file("own.xls"), &why)) << why.toStdString();
    SpreadsheetReader reader;
    ASSERT_TRUE(reader.open(file("own.xls"))) << reader.error().toStdString();
    EXPECT_EQ(reader.sheetNames(), (QStringList{QStringLiteral("Sheet1"), QStringLiteral("第二页")}));
    const std::optional<SheetRows> first = reader.readSheet(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->rows, (QVector<QStringList>{{QStringLiteral("产品编号"), QStringLiteral("单价")},
                                                 {QStringLiteral("P-001"), QStringLiteral("12.5")}}));
    const std::optional<SheetRows> second = reader.readSheet(1);
    ASSERT_TRUE(second);
    // The one cell of this sheet is in the third row and fourth column; the two empty rows above
    // it count, so its row and column are the same when written and when read.
    EXPECT_EQ(second->rowCount(), 3);
    EXPECT_EQ(second->cell(2, 3), QStringLiteral("7"));
}

// libxlsxwriter and the reader share one zip library in one process: a workbook written
// by the one reads back through the other.
TEST_F(SpreadsheetReaderTest, ReadsWhatLibxlsxwriterWroteInTheSameProcess)
{
    // The C library takes a byte path, so the name is encoded as the file system expects it, and
    // the bytes are kept in a variable so that the pointer stays valid.
    const QByteArray path = QFile::encodeName(file("written.xlsx"));
    lxw_workbook *book = workbook_new(path.constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "导出");
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    worksheet_write_string(sheet, 0, 0, "产品编号", nullptr);
    worksheet_write_number(sheet, 1, 0, 12.25, nullptr);
    worksheet_write_number(sheet, 1, 1, 45000, date);
    worksheet_write_boolean(sheet, 1, 2, 1, nullptr);
    // Closing is what writes the file. It also frees the workbook with its sheets and formats, so
    // book, sheet and date must not be used afterwards.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    SpreadsheetReader reader;
    ASSERT_TRUE(reader.open(file("written.xlsx"))) << reader.error().toStdString();
    EXPECT_EQ(reader.sheetNames(), QStringList{QStringLiteral("导出")});
    const std::optional<SheetRows> rows = reader.readSheet(0);
    ASSERT_TRUE(rows);
    // The rows keep their own lengths: the first has one cell and is not filled up to the three of
    // the second.
    EXPECT_EQ(rows->rows, (QVector<QStringList>{{QStringLiteral("产品编号")},
                                                {QStringLiteral("12.25"), QStringLiteral("2023-03-15"),
                                                 QStringLiteral("TRUE")}}));
}

// A number format code and the kind of value it shows; the kind decides whether a stored number is
// turned into a date, a time or plain digits.
struct FormatKindCase
{
    const char *code;
    SheetCellText::Kind kind;
};

class FormatKindTest : public ::testing::TestWithParam<FormatKindCase>
{
};

TEST_P(FormatKindTest, KindOfCode)
{
    EXPECT_EQ(SheetCellText::kindOfCode(QString::fromUtf8(GetParam().code)), GetParam().kind)
        << GetParam().code;
}

using Kind = SheetCellText::Kind;
// Letters count as date parts only outside quotes and brackets: the d and y of "day", the d of
// [Red] and the locale mark [$-804] do not make a date, while [h], elapsed hours, is a time. An m
// is a month in mmm-yy and a minute in mm:ss, by what stands next to it. A code with both a day
// part and a clock part is a DateTime.
INSTANTIATE_TEST_SUITE_P(
    Codes, FormatKindTest,
    ::testing::Values(FormatKindCase{"General", Kind::Number}, FormatKindCase{"0.00", Kind::Number},
                      FormatKindCase{"#,##0.00_);[Red](#,##0.00)", Kind::Number},
                      FormatKindCase{"0.00E+00", Kind::Number}, FormatKindCase{"\"day\"0", Kind::Number},
                      FormatKindCase{"yyyy-mm-dd", Kind::Date}, FormatKindCase{"m/d/yy", Kind::Date},
                      FormatKindCase{"mmm-yy", Kind::Date},
                      FormatKindCase{"[$-804]yyyy\"年\"m\"月\"d\"日\"", Kind::Date},
                      FormatKindCase{"yyyy/m/d h:mm", Kind::DateTime},
                      FormatKindCase{"yyyy-mm-dd hh:mm:ss;@", Kind::DateTime},
                      FormatKindCase{"h:mm AM/PM", Kind::Time}, FormatKindCase{"mm:ss", Kind::Time},
                      FormatKindCase{"[h]:mm:ss", Kind::Time},
                      FormatKindCase{"[Red]0;\"yyyy\"", Kind::Number}));

// Whole numbers up to 2^53 with every digit; others with the fewest digits that read back
// as the same number.
TEST(SheetCellTextTest, Numbers)
{
    // The bound is 2^53 = 9007199254740992, up to which a double holds each whole number exactly.
    // So 1e15 is written out, while 1e16 lies above it and gets its shortest form, 1e+16.
    // 123456789012345678 has no double of its own; the nearest one is already identified by the
    // digits 12345678901234568, and a zero fills the last place. 0.1 + 0.2 needs seventeen digits,
    // 1.0 / 3 sixteen.
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {3.0, "3"},
        {-0.0, "0"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1000000000000000"},
        {6222021234567891.0, "6222021234567891"},
        {9007199254740991.0, "9007199254740991"},
        {9007199254740992.0, "9007199254740992"},
        {-9007199254740992.0, "-9007199254740992"},
        {9007199254740994.0, "9007199254740994"},
        {123456789012345678.0, "123456789012345680"},
        {1e16, "1e+16"},
        {1.0 / 3, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"},
        {2.675, "2.675"},
        {45000.5, "45000.5"},
        {1e-7, "1e-07"},
        {-1234567.8901234567, "-1234567.8901234567"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SheetCellText::number(c.value), QLatin1String(c.text)) << c.text;
        // The text must give back the very same double, not one close to it. Negative zero passes
        // although its sign is dropped, because 0 and -0.0 compare equal.
        EXPECT_EQ(SheetCellText::number(c.value).toDouble(), c.value) << c.text;
    }
    // A value that is no finite number has no digits to show and gives a null string.
    EXPECT_EQ(SheetCellText::number(std::numeric_limits<double>::infinity()), QString());
}

TEST(SheetCellTextTest, Days)
{
    EXPECT_EQ(SheetCellText::value(0.5, Kind::Date, false), QStringLiteral("0.5")); // no day before the first
    // Day 61 is the first after the 1900-02-29 that the day count includes, so from here on the
    // numbers agree with the real calendar again.
    EXPECT_EQ(SheetCellText::value(61, Kind::Date, false), QStringLiteral("1900-03-01"));
    // 2958465 is 9999-12-31, the last day shown as a date. The fraction .99999 is 86399.136
    // seconds, which rounds down to 23:59:59 and stays inside that day; the next whole number,
    // below, is past the calendar and reads as a number.
    EXPECT_EQ(SheetCellText::value(2958465.99999, Kind::DateTime, false),
              QStringLiteral("9999-12-31 23:59:59"));
    EXPECT_EQ(SheetCellText::value(2958466, Kind::Date, false), QStringLiteral("2958466"));
    // Here the fraction is less than a tenth of a second short of midnight. It rounds up to
    // 24:00:00, and the carry has to reach the date: the result is midnight of the 16th, not
    // 23:59:60 or midnight of the 15th.
    EXPECT_EQ(SheetCellText::value(45000.999999, Kind::DateTime, false),
              QStringLiteral("2023-03-16 00:00:00"));
    // The last argument chooses the 1904 day count, in which 0 is a real day; in the 1900 count
    // the days begin at 1.
    EXPECT_EQ(SheetCellText::value(0, Kind::Date, true), QStringLiteral("1904-01-01"));
}

// A format code is read no further than any program writes one: a code of a million
// letters has the kind of its start.
TEST(SheetCellTextTest, AFormatCodeIsReadOnlyAsFarAsItsBound)
{
    EXPECT_EQ(SheetCellText::kindOfCode(QString(1000000, u'G')), Kind::Number);
    EXPECT_EQ(SheetCellText::kindOfCode(QStringLiteral("yyyy-mm-dd") + QString(1000000, u'0')), Kind::Date);
    // The first MaxCodeLength characters are zeros and the date letters come right after them, so
    // they are never looked at. A bound one character longer would already reach the first y.
    EXPECT_EQ(SheetCellText::kindOfCode(QString(SheetCellText::MaxCodeLength, u'0') + QStringLiteral("yyyy")),
              Kind::Number);
    // The first list holds the format number of each style, the map the workbook's own codes. 14
    // is not in the map and gets its kind as a built-in date format. The result has one entry per
    // style in the same order, so 164, named twice, gives Time twice.
    const QVector<Kind> kinds = SheetCellText::kindsOfStyles(
        {0, 164, 14, 165, 164}, {{164, QStringLiteral("hh:mm")}, {165, QString(1000000, u'G')}});
    EXPECT_EQ(kinds, (QVector<Kind>{Kind::Number, Kind::Time, Kind::Date, Kind::Number, Kind::Time}));
}

} // namespace

namespace {

// The damaged workbooks of the regression set, each read as the viewer and the import read
// it (opened, then the sheet chosen: the first, or the one the damage is in), in a child
// process held to 200 MB more than the test holds: the message it gives, or the sheet's A1.
// The child's processor time is capped too, at a second, or at five for the sheets of a
// million cells, where it only stops a reader gone back to work without end.
struct RegressionCase
{
    const char *file;
    const char *outcome; // the start of the message, or "rows " and A1
    // Zero-based, as readSheet() takes it.
    int sheet = 0;
    int cpuSeconds = 1;
};

class DamagedRegressionTest : public ::testing::TestWithParam<RegressionCase>
{
};

QString regressionOutcome(const QString &path, int sheet)
{
    SpreadsheetReader reader;
    if (!reader.open(path))
        return reader.error();
    // Checked here so that a workbook with fewer sheets than the case expects gives a text of its
    // own instead of the reader's general message for a sheet that does not exist.
    if (sheet >= reader.sheetNames().size())
        return QStringLiteral("no sheet %1").arg(sheet);
    const std::optional<SheetRows> rows = reader.readSheet(sheet);
    // The prefix keeps a successful read apart from an error message, even when A1 is empty or
    // holds text that looks like one.
    return rows ? QStringLiteral("rows ") + rows->cell(0, 0) : reader.error();
}

TEST_P(DamagedRegressionTest, GivesItsMessageOrItsCellsWithin200Megabytes)
{
    const RegressionCase &c = GetParam();
    const QString path = RegressionSet::file(QStringLiteral("damaged-files"), QLatin1String(c.file));
    // Looked for before the capped run, so that a missing file is reported with its path and not
    // as an outcome that does not match.
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    const QString expected = QString::fromUtf8(c.outcome);
    const QString outcome = ResourceCap::runCapped(
        [&] {
            // The whole read, reader included, happens inside the lambda, so its memory and
            // processor time fall under the caps. The lambda hands back no more than a bool; the
            // text it got is printed to stderr on a mismatch, or it would be lost.
            const QString got = regressionOutcome(path, c.sheet);
            if (!got.startsWith(expected))
                fprintf(stderr, "%s\n", got.toUtf8().constData());
            return got.startsWith(expected);
        },
        200ll << 20, c.cpuSeconds);
    EXPECT_TRUE(outcome.isEmpty()) << outcome.toStdString();
}

// An outcome of "rows " alone accepts any A1: those cases ask just that the sheet can be read. A
// file may stand here more than once with different sheets, because one sheet may be readable
// while the entry of another leads nowhere. Sheets 15 and 1023 are the last of 16 and of 1,024
// entries.
INSTANTIATE_TEST_SUITE_P(
    Regression, DamagedRegressionTest,
    ::testing::Values(RegressionCase{"xls-library-crash-1.xls", "rows "},
                      RegressionCase{"xls-library-crash-1.xls", "文件已损坏：找不到工作表的数据。", 1},
                      RegressionCase{"xls-library-crash-2.xls", "文件已损坏：共享字符串表无效。"},
                      RegressionCase{"xls-library-overread.xls", "文件已损坏：共享字符串表无效。"},
                      RegressionCase{"xls-library-overlap.xls", "文件已损坏：共享字符串表无效。"},
                      RegressionCase{"xls-library-leak.xls", "rows 编号"},
                      RegressionCase{"xls-library-leak.xls", "文件已损坏：找不到工作表的数据。", 2},
                      RegressionCase{"xls-dimension-4M-cells.xls", "rows 编号"},
                      RegressionCase{"xls-dimension-4M-cells.xls", "文件已损坏：找不到工作表的数据。", 1},
                      RegressionCase{"xlsx-row-int-min.xlsx", "文件已损坏：行号“-2147483648”无效。"},
                      // A style whose format code is a million letters, on 1,000 and 100,000
                      // cells; an 8,000-letter one on 100,000 .xls cells.
                      RegressionCase{"xlsx-format-code-1M-letters.xlsx", "rows 1"},
                      RegressionCase{"xlsx-format-code-1M-100k-cells.xlsx", "rows 1"},
                      RegressionCase{"xls-format-code-8k-100k-cells.xls", "rows 0"},
                      // 16 and 1,024 entries naming one part of a million cells: the sheet
                      // chosen is read, once.
                      RegressionCase{"xlsx-16-sheets-one-part.xlsx", "rows x", 15, 5},
                      RegressionCase{"xlsx-1024-sheets-one-part.xlsx", "rows x", 1023, 5}),
    [](const ::testing::TestParamInfo<RegressionCase> &info) {
        // The sheet number is part of the name because the same file occurs in several cases, and
        // two equal names would be refused.
        std::string name = info.param.file + std::string("_sheet") + std::to_string(info.param.sheet);
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// Every entry of a workbook that names one part gives that part's cells, read once: the
// whole workbook costs one read of the part, however many entries name it. A read the
// caller stopped is not kept: asked again, the sheet is read.
TEST(DamagedRegression, EntriesThatNameOnePartReadItOnce)
{
    const QString path = RegressionSet::file(QStringLiteral("damaged-files"),
                                             QStringLiteral("xlsx-1024-sheets-one-part.xlsx"));
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    const QString outcome = ResourceCap::runCapped(
        [&] {
            SpreadsheetReader reader;
            // Counts the progress calls and serves as the measure of work: a read that goes
            // through the part again has to report steps, one answered from kept rows reports
            // none.
            int steps = 0;
            bool stop = false;
            reader.setProgress([&](qint64, qint64) {
                ++steps;
                return !stop;
            });
            // Opening calls the hook as well; those steps are dropped when the counter is set back
            // to 0 below.
            if (!reader.open(path) || reader.sheetNames().size() != 1024)
                return false;
            stop = true;
            // The hook now answers false at its first call. The read has to fail as cancelled, and
            // its half-read rows must not be handed out by the next one.
            if (reader.readSheet(0) || !reader.cancelled())
                return false;
            stop = false;
            steps = 0;
            const std::optional<SheetRows> first = reader.readSheet(0);
            const int oneRead = steps;
            // A count of 0 is refused too. If reading told no progress at all, the comparison at
            // the end would be 0 == 0 and prove nothing. Cell (999, 999) is the far corner of the
            // thousand by thousand cells, so the read was complete.
            if (!first || first->cell(999, 999) != QLatin1String("x") || oneRead == 0)
                return false;
            for (int i = 1; i < 1024; ++i) {
                const std::optional<SheetRows> rows = reader.readSheet(i);
                if (!rows || rows->rowCount() != first->rowCount() ||
                    rows->cell(999, 999) != QLatin1String("x"))
                    return false;
            }
            // Still the count of the first read: the other 1023 entries added no step.
            return steps == oneRead;
        },
        200ll << 20, 5);
    EXPECT_TRUE(outcome.isEmpty()) << outcome.toStdString();
}

// Two sheets of a .xls, xlwt's, the second entry then pointed at the first one's records.
const QByteArray kTwoEntriesOneSheet = R"PY(
import sys, struct, xlwt
folder = sys.argv[1]
wb = xlwt.Workbook(encoding='utf-8')
for name in ('First', 'Second'):
    ws = wb.add_sheet(name)
    for r in range(200):
        ws.write(r, 0, name + str(r))
wb.save(folder + '/two.xls')
data = bytearray(open(folder + '/two.xls', 'rb').read())
def entry(name):
    at = data.find(bytes([len(name), 0]) + name.encode())
    assert at >= 10 and data[at - 10:at - 8] == b'\x85\x00'
    return at - 6
first, second = entry('First'), entry('Second')
data[second:second + 4] = data[first:first + 4]
open(folder + '/two.xls', 'wb').write(bytes(data))
)PY";

TEST(DamagedRegression, XlsEntriesThatNameOneSheetReadItOnce)
{
    SpreadsheetReader reader;
    // The script changes the file it has just saved, and the cached folder makes sure this happens
    // once. It moves the second entry's four-byte sheet position to the first one's and leaves the
    // entry's name as it was.
    ASSERT_TRUE(reader.open(scriptFolder(kTwoEntriesOneSheet, QString()) + QStringLiteral("/two.xls")))
        << reader.error().toStdString();
    // Both names are still listed. Entries that share their cells are not merged into one.
    ASSERT_EQ(reader.sheetNames(), QStringList({QStringLiteral("First"), QStringLiteral("Second")}));
    const std::optional<SheetRows> first = reader.readSheet(0);
    ASSERT_TRUE(first) << reader.error().toStdString();
    const std::optional<SheetRows> second = reader.readSheet(1);
    ASSERT_TRUE(second) << reader.error().toStdString();
    // Row 199 is the last of the 200. The text starts with First although the sheet asked for is
    // called Second, so the entry's position was followed and not its name.
    EXPECT_EQ(second->cell(199, 0), QStringLiteral("First199"));
    // One read: the second entry's rows are the first one's, not a copy.
    EXPECT_TRUE(second->rows.isSharedWith(first->rows));
}

} // namespace

namespace {

// A NUL and a lone surrogate inside cells, as a .xls carries them in its raw UTF-16 and an
// .xlsx in its escapes: xlwt and openpyxl write a placeholder, which is then changed.
const QByteArray kBadCharacters = R"PY(
import sys, xlwt, openpyxl
folder = sys.argv[1]
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('S')
ws.write(0, 0, '名称')
ws.write(0, 1, '备注')
ws.write(1, 0, '螺丝占位')
ws.write(1, 1, '好')
ws.write(2, 1, '尾巴占位')
wb.save(folder + '/bad.xls')
data = open(folder + '/bad.xls', 'rb').read()
place = '占位'.encode('utf-16-le')
data = data.replace('螺丝'.encode('utf-16-le') + place, '螺丝'.encode('utf-16-le') + b'\x00\x00\x41\x00', 1)
data = data.replace('尾巴'.encode('utf-16-le') + place, '尾巴'.encode('utf-16-le') + b'\x00\xd8\x42\x00', 1)
open(folder + '/bad.xls', 'wb').write(data)
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'S'
ws['A1'] = '名称'
ws['B1'] = '备注'
ws['A2'] = '螺丝_x0000_A'
ws['B2'] = '好'
ws['B3'] = '尾巴_xD800_B'
wb.save(folder + '/bad.xlsx')
)PY";

TEST(SheetCellCleaning, ANulIsDroppedALoneSurrogateReplacedAndTheCellsNamed)
{
    // The .xls gets a raw zero unit and a raw D800 in place of the two placeholder characters, so
    // the strings keep their lengths; the .xlsx spells the same units as _x0000_ and _xD800_,
    // which turn into bad characters only once the escapes are decoded. Both have to end in the
    // same text.
    const QString folder = scriptFolder(kBadCharacters, QString());
    for (const char *name : {"bad.xls", "bad.xlsx"}) {
        SpreadsheetReader reader;
        ASSERT_TRUE(reader.open(folder + u'/' + QLatin1String(name))) << reader.error().toStdString();
        const std::optional<SheetRows> rows = reader.readSheet(0);
        ASSERT_TRUE(rows) << reader.error().toStdString();
        EXPECT_EQ(rows->cell(1, 0), QStringLiteral("螺丝A")) << name;
        EXPECT_EQ(rows->cell(1, 1), QStringLiteral("好")) << name;
        EXPECT_EQ(rows->cell(2, 1), QStringLiteral("尾巴\uFFFDB")) << name;
        // The rows are asked for by zero-based index and the cells named as a user sees them: row
        // 1 gives A2. The sound cell B2 beside it is not in the list.
        EXPECT_EQ(rows->cleanedCellsOfRow(1), QStringList{QStringLiteral("A2")}) << name;
        EXPECT_EQ(rows->cleanedCellsOfRow(2), QStringList{QStringLiteral("B3")}) << name;
        EXPECT_TRUE(rows->cleanedCellsOfRow(0).isEmpty()) << name;
    }
}

TEST(SheetCellCleaning, PairsStayAndEveryKindOfBreakIsMended)
{
    const struct
    {
        QString in, out;
        bool changed;
    } cases[] = {
        {QStringLiteral("普通 text"), QStringLiteral("普通 text"), false},
        {QString::fromUtf16(u"a\U0001F600b"), QString::fromUtf16(u"a\U0001F600b"), false},
        {QString(QChar(0)) + QStringLiteral("x") + QChar(0), QStringLiteral("x"), true},
        {QString(QChar(0xD800)), QString(QChar(0xFFFD)), true},
        {QString(QChar(0xDC00)) + QStringLiteral("y"), QString(QChar(0xFFFD)) + QStringLiteral("y"), true},
        {QString(QChar(0xDC00)) + QChar(0xD800), QString(QChar(0xFFFD)) + QChar(0xFFFD), true},
        // A NUL between the halves of a pair leaves them apart: both replaced.
        {QString(QChar(0xD83D)) + QChar(0) + QChar(0xDE00), QString(QChar(0xFFFD)) + QChar(0xFFFD), true},
    };
    for (const auto &c : cases) {
        // clean() changes the string it is given and returns whether it did, so it works on a copy
        // and the input is left for the message.
        QString text = c.in;
        EXPECT_EQ(SheetRowsBuilder::clean(text), c.changed) << c.in.toStdString();
        EXPECT_EQ(text, c.out);
    }
}

} // namespace

namespace {

// The progress a read tells, and a stop after a number of steps.
struct ProgressLog
{
    int stopAt = 0; // the step answered with a stop; 0: never
    QList<QPair<qint64, qint64>> steps;

    SheetReadProgress::Hook hook()
    {
        // Captures this, so the log has to stay alive and in place for as long as a reader may
        // call the hook.
        return [this](qint64 done, qint64 total) {
            steps.append({done, total});
            // Judged after the step is recorded: with stopAt 3 the sizes 1 and 2 go on, and at
            // size 3 the answer is false. The stopping step is therefore in the list.
            return stopAt == 0 || steps.size() < stopAt;
        };
    }
    bool risesWithinItsTotal() const
    {
        // Equal neighbours are allowed, a step back is not. An empty list passes as well, so a
        // test must also check the number of steps.
        for (qsizetype i = 0; i < steps.size(); ++i)
            if (steps[i].first < 0 || steps[i].first > steps[i].second ||
                (i > 0 && steps[i].first < steps[i - 1].first))
                return false;
        return true;
    }
};

TEST(SpreadsheetReaderProgress, TellsHowFarTheSheetHasComeAndAStopEndsTheReadAsCancelled)
{
    for (const char *suffix : {".xls", ".xlsx"}) {
        SCOPED_TRACE(suffix);
        const QString file = LargeWorkbook::path(QLatin1String(suffix));
        ASSERT_FALSE(file.isEmpty());
        SpreadsheetReader reader;
        ProgressLog log;
        // Set before open(), since opening reports its progress through the same hook.
        reader.setProgress(log.hook());
        ASSERT_TRUE(reader.open(file)) << reader.error().toStdString();
        EXPECT_FALSE(reader.cancelled());
        EXPECT_GE(log.steps.size(), 2);

        // Stopped at the third step: nothing more is read or told, and the workbook stays
        // open for the next read.
        log = {};
        log.stopAt = 3;
        std::optional<SheetRows> rows = reader.readSheet(0);
        EXPECT_FALSE(rows);
        EXPECT_TRUE(reader.cancelled());
        EXPECT_EQ(reader.error(), QStringLiteral("读取已取消。"));
        // Exactly three: one more would mean that the reader called the hook again after being
        // told to stop.
        EXPECT_EQ(log.steps.size(), 3);

        // This also clears the stop. The read that follows starts from the beginning with no new
        // open(), and the earlier cancellation must not show in its result.
        log = {};
        rows = reader.readSheet(0);
        ASSERT_TRUE(rows) << reader.error().toStdString();
        EXPECT_FALSE(reader.cancelled());
        EXPECT_EQ(rows->rowCount(), LargeWorkbook::kRows);
        EXPECT_GE(log.steps.size(), 10);
        EXPECT_TRUE(log.risesWithinItsTotal());
        // The total has to be about what is really gone through: with a total far too large, the
        // steps would rise properly and yet end near the start of the bar.
        EXPECT_GT(log.steps.constLast().first, log.steps.constLast().second / 2);
        EXPECT_EQ(rows->cell(20000, 1), LargeWorkbook::nameOfRow(20000));
    }
}

TEST(SpreadsheetReaderProgress, AStopWhileOpeningLeavesNoWorkbookOpen)
{
    for (const char *suffix : {".xls", ".xlsx"}) {
        SCOPED_TRACE(suffix);
        const QString file = LargeWorkbook::path(QLatin1String(suffix));
        ASSERT_FALSE(file.isEmpty());
        SpreadsheetReader reader;
        ProgressLog log;
        // The second step still belongs to opening, as the test above expects at least two of them
        // there for both formats.
        log.stopAt = 2;
        reader.setProgress(log.hook());
        EXPECT_FALSE(reader.open(file));
        EXPECT_TRUE(reader.cancelled());
        // Unlike a stop while reading a sheet, this one leaves nothing to go on with: the reader
        // is not open and lists no sheets.
        EXPECT_FALSE(reader.isOpen());
        EXPECT_EQ(reader.error(), QStringLiteral("读取已取消。"));
        EXPECT_EQ(log.steps.size(), 2);
        EXPECT_TRUE(reader.sheetNames().isEmpty());
        log = {};
        // The same reader and hook, now without a stop: a cancelled opening does not keep the next
        // one from working.
        EXPECT_TRUE(reader.open(file)) << reader.error().toStdString();
        EXPECT_EQ(reader.sheetNames(), QStringList{QStringLiteral("大表")});
    }
}

} // namespace
