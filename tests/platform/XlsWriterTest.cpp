/*
 * Checks the .xls files of XlsWriter from two sides. Workbooks are saved to a temporary folder and
 * read back through freexl, an independent reader, so a mistake in the writer cannot cancel itself
 * out. What that reader is not asked for, such as font weights and the number of CONTINUE records,
 * is taken from the raw record stream of the same writer. A file has to open and a sheet has to be
 * selected before its dimensions or cells are read.
 */
#include "platform/xls/XlsWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <freexl.h>

#include <map>
#include <variant>

#include <gtest/gtest.h>

namespace {

using Value = std::variant<std::monostate, QString, double>;

// Opens a file with freexl and reads cells of one sheet.
class XlsReader
{
public:
    explicit XlsReader(const QString &path)
    {
        // The path goes through the file system's own encoding, which matters for names outside
        // ASCII such as 表.xls. The result is kept in status rather than asserted, as a constructor
        // cannot end the test; callers check it before anything else.
        status = freexl_open(QFile::encodeName(path).constData(), &handle);
    }
    ~XlsReader()
    {
        // The handle starts as null, so an open that set none leaves nothing to close.
        if (handle)
            freexl_close(handle);
    }
    bool select(unsigned short sheet) { return freexl_select_active_worksheet(handle, sheet) == FREEXL_OK; }
    std::pair<unsigned, unsigned> dimensions()
    {
        unsigned rows = 0;
        unsigned short cols = 0;
        EXPECT_EQ(freexl_worksheet_dimensions(handle, &rows, &cols), FREEXL_OK);
        return {rows, cols};
    }
    Value cell(unsigned row, unsigned short col)
    {
        // Integers are widened to double so that a whole number compares equal to what was
        // written, whichever numeric type freexl reports. Text is copied into a QString and does
        // not depend on the open file. Any other type, a blank cell included, becomes the empty
        // Value.
        FreeXL_CellValue v;
        EXPECT_EQ(freexl_get_cell_value(handle, row, col, &v), FREEXL_OK) << row << "," << col;
        switch (v.type) {
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_TEXT:
            return QString::fromUtf8(v.value.text_value);
        case FREEXL_CELL_DOUBLE:
            return v.value.double_value;
        case FREEXL_CELL_INT:
            return double(v.value.int_value);
        default:
            return {};
        }
    }
    unsigned info(unsigned short what)
    {
        // Stays 0 if the call fails, which none of the expected values match.
        unsigned v = 0;
        freexl_get_info(handle, what, &v);
        return v;
    }
    QString sheetName(unsigned short sheet)
    {
        // A failed call leaves the pointer null, which gives an empty name and a failed comparison
        // instead of a crash.
        const char *name = nullptr;
        freexl_get_worksheet_name(handle, sheet, &name);
        return QString::fromUtf8(name);
    }

    const void *handle = nullptr;
    int status = 0;
};

// Font weight of each text or number cell, by following its XF to its FONT record.
std::map<std::pair<int, int>, int> cellWeights(const QByteArray &stream)
{
    QVector<int> fontWeights, xfFonts;
    std::map<std::pair<int, int>, int> out;
    const auto u16 = [&](qsizetype at) { return int(qFromLittleEndian<quint16>(stream.constData() + at)); };
    // Each record is a type and a body size, two bytes each, followed by the body. FONT and XF
    // records come before the cells that use them, so one pass is enough. Cells are keyed by row
    // and column alone, so the result is meant for a stream with one sheet.
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const int type = u16(at), size = u16(at + 2);
        const qsizetype body = at + 4;
        if (type == 0x0031)
            fontWeights.push_back(u16(body + 6));
        else if (type == 0x00E0)
            xfFonts.push_back(u16(body));
        else if (type == 0x00FD || type == 0x0203) {
            // BIFF leaves out font index 4: indexes 0 to 3 are positions in the list, while index
            // 5 is the fifth FONT record, at position 4. An index with no record behind it gives
            // -1 rather than a read out of bounds.
            const int font = xfFonts.value(u16(body + 4), -1);
            out[{u16(body), u16(body + 2)}] = fontWeights.value(font > 4 ? font - 1 : font, -1);
        }
        at = body + size;
    }
    return out;
}

// Every test gets its own fixture and so its own folder, which is removed with its files when the
// test ends.
class XlsWriterTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

TEST_F(XlsWriterTest, FreexlReadsBackEveryCell)
{
    // Enough distinct strings to run the shared strings over several CONTINUE records, one
    // of them long enough to be split inside itself.
    std::map<std::pair<int, int>, Value> expected = {
        {{0, 0}, QStringLiteral("单据编号")},
        {{0, 1}, QStringLiteral("上海华东建材有限公司")},
        {{0, 2}, QStringLiteral("Plain ASCII")},
        {{1, 0}, 42.0},
        {{1, 1}, -12.5},
        {{1, 2}, 0.1},
        {{1, 3}, -0.000123},
        {{1, 4}, 1234567.89},
        {{2, 1}, QStringLiteral("合计")},
        {{2, 2}, 98765.4321},
        {{3, 0}, QStringLiteral("单据编号")}, // repeated: one shared string
        {{4, 5}, QString(5000, QChar(0x74E6))},
    };
    // These fill rows 10 to 409 and leave rows 5 to 9 empty, so gaps between rows are covered too.
    for (int i = 0; i < 400; ++i)
        expected[{10 + i, 0}] = QStringLiteral("瓷砖 %1 号，规格 600×600 抛光").arg(i);

    XlsWriter w;
    w.setColumnWidth(0, 20);
    w.setColumnWidth(1, 35.5);
    w.setRowHeight(0, 24);
    for (const auto &[at, v] : expected) {
        // One text and one number are bold, as the two are written by separate calls.
        const bool bold = at == std::pair{2, 1} || at == std::pair{2, 2};
        if (const auto *s = std::get_if<QString>(&v))
            ASSERT_TRUE(w.writeText(at.first, at.second, *s, bold));
        else
            ASSERT_TRUE(w.writeNumber(at.first, at.second, std::get<double>(v), bold));
    }
    const QString file = path("表.xls");
    QString error;
    ASSERT_TRUE(w.save(file, &error)) << error.toStdString();

    XlsReader r(file);
    ASSERT_EQ(r.status, FREEXL_OK);
    EXPECT_EQ(r.info(FREEXL_BIFF_VERSION), 8u);
    EXPECT_EQ(r.info(FREEXL_BIFF_SHEET_COUNT), 1u);
    // 400 numbered texts and 5 other distinct ones make 405, although 406 cells hold text.
    EXPECT_EQ(r.info(FREEXL_BIFF_STRING_COUNT), 405u); // one text twice
    EXPECT_EQ(r.sheetName(0), QStringLiteral("Sheet1"));
    ASSERT_TRUE(r.select(0));
    const auto [rows, cols] = r.dimensions();
    ASSERT_EQ(rows, 410u);
    ASSERT_EQ(cols, 6u);
    // Walks the whole grid, not just the written cells, so a value that turns up in the wrong
    // place fails as well.
    for (unsigned row = 0; row < rows; ++row)
        for (unsigned short col = 0; col < cols; ++col) {
            const auto it = expected.find({int(row), int(col)});
            const Value want = it == expected.end() ? Value{} : it->second;
            EXPECT_EQ(r.cell(row, col), want) << row << "," << col;
        }

    // Weight 700 is bold and 400 is normal. A cell without a text or number record makes at()
    // throw, which fails the test.
    const auto weights = cellWeights(w.workbookStream());
    EXPECT_EQ(weights.at({2, 1}), 700);
    EXPECT_EQ(weights.at({2, 2}), 700);
    EXPECT_EQ(weights.at({0, 0}), 400);
    EXPECT_EQ(weights.at({1, 1}), 400);
}

TEST_F(XlsWriterTest, TextLongerThanARecordGoesOnInTheNext)
{
    // Lengths around what one record holds (4110 UTF-16 characters after the header) up to
    // what two hold; the text before leaves too little room, so the long one starts anew.
    int previousContinues = 0;
    // A record body holds 8224 bytes. After the string's 3-byte header 8221 remain, enough for
    // 4110 characters of two bytes; 4111 need a second record. That one repeats a flag byte and
    // holds 4111 more, hence 8221 for two.
    for (int length : {4109, 4110, 4111, 4112, 6000, 8221}) {
        XlsWriter w;
        const QString before(3000, QChar(u'x'));
        const QString longText(length, QChar(0x6587));
        const QString after(2000, QChar(0x5C3E));
        w.writeText(0, 0, before);
        w.writeText(1, 0, longText);
        w.writeText(2, 0, after);
        w.writeText(3, 0, QString());
        w.writeText(4, 0, QStringLiteral("末"));
        const QString file = path("long.xls");
        ASSERT_TRUE(w.save(file, nullptr));
        XlsReader r(file);
        ASSERT_EQ(r.status, FREEXL_OK) << length;
        ASSERT_TRUE(r.select(0)) << length;
        EXPECT_EQ(r.cell(0, 0), Value(before)) << length;
        EXPECT_EQ(r.cell(1, 0), Value(longText)) << length;
        EXPECT_EQ(r.cell(2, 0), Value(after)) << length;
        EXPECT_EQ(r.cell(3, 0), Value()) << length; // empty text: a blank cell
        EXPECT_EQ(r.cell(4, 0), Value(QStringLiteral("末"))) << length;

        const QByteArray stream = w.workbookStream();
        int continues = 0;
        // Hops from header to header and counts the CONTINUE records (0x003C).
        for (qsizetype at = 0; at + 4 <= stream.size();) {
            continues += qFromLittleEndian<quint16>(stream.constData() + at) == 0x003C;
            at += 4 + qFromLittleEndian<quint16>(stream.constData() + at + 2);
        }
        // One is needed even for the short lengths, since the long text does not fit behind the
        // first; a split text needs another.
        EXPECT_GE(continues, length > 4110 ? 2 : 1) << length;
        EXPECT_GE(continues, previousContinues) << length;
        previousContinues = continues;
    }
}

TEST_F(XlsWriterTest, SeveralSheetsKeepTheirNamesAndCells)
{
    XlsWriter w;
    w.writeText(0, 0, QStringLiteral("首页"));
    // The new sheet becomes the current one, so the next number lands there until setCurrentSheet
    // goes back to the first.
    EXPECT_EQ(w.addSheet(QStringLiteral("明细")), 1);
    w.writeNumber(2, 3, 7.25);
    w.setCurrentSheet(0);
    w.writeNumber(1, 0, 1);
    const QString file = path("two.xls");
    ASSERT_TRUE(w.save(file, nullptr));
    XlsReader r(file);
    ASSERT_EQ(r.status, FREEXL_OK);
    ASSERT_EQ(r.info(FREEXL_BIFF_SHEET_COUNT), 2u);
    EXPECT_EQ(r.sheetName(1), QStringLiteral("明细"));
    ASSERT_TRUE(r.select(0));
    // Dimensions are the last used index plus one: the number in row 1 makes two rows, and the one
    // at (2, 3) below makes 3 by 4.
    EXPECT_EQ(r.dimensions(), std::make_pair(2u, 1u));
    EXPECT_EQ(r.cell(1, 0), Value(1.0));
    ASSERT_TRUE(r.select(1));
    EXPECT_EQ(r.dimensions(), std::make_pair(3u, 4u));
    EXPECT_EQ(r.cell(2, 3), Value(7.25));
}

TEST_F(XlsWriterTest, AWorkbookBeyondTheHeadersFatSlotsStillReads)
{
    // 65536 rows of eight numbers make a stream of about 9 MB: more FAT sectors than the
    // header lists, so the document needs DIFAT sectors.
    XlsWriter w;
    for (int row = 0; row < XlsWriter::kMaxRows; ++row)
        for (int col = 0; col < 8; ++col)
            w.writeNumber(row, col, row * 8 + col);
    const QString file = path("big.xls");
    ASSERT_TRUE(w.save(file, nullptr));
    // The header lists 109 FAT sectors, each with 128 entries for sectors of 512 bytes, about 7.1
    // MB in all. A smaller file would read back without ever needing a DIFAT sector.
    EXPECT_GT(QFile(file).size(), 109 * 128 * 512);
    XlsReader r(file);
    ASSERT_EQ(r.status, FREEXL_OK);
    ASSERT_TRUE(r.select(0));
    EXPECT_EQ(r.dimensions(), std::make_pair(65536u, 8u));
    EXPECT_EQ(r.cell(0, 1), Value(1.0));
    // The last cell shows that the sector chain holds to the end of the stream.
    EXPECT_EQ(r.cell(65535, 7), Value(65535.0 * 8 + 7));
}

TEST_F(XlsWriterTest, RefusesCellsOutsideTheGridAndReportsWriteErrors)
{
    XlsWriter w;
    // One step past each of the four edges; the corner cell just inside is accepted below.
    const std::pair<int, int> outside[] = {
        {-1, 0}, {0, -1}, {XlsWriter::kMaxRows, 0}, {0, XlsWriter::kMaxColumns}};
    for (const auto &[row, col] : outside) {
        EXPECT_FALSE(w.writeText(row, col, QStringLiteral("x"))) << row << "," << col;
        EXPECT_FALSE(w.writeNumber(row, col, 1)) << row << "," << col;
    }
    EXPECT_TRUE(w.writeNumber(XlsWriter::kMaxRows - 1, XlsWriter::kMaxColumns - 1, 1));
    EXPECT_FALSE(w.writeNumber(0, 0, std::nan("")));
    EXPECT_FALSE(w.setColumnWidth(XlsWriter::kMaxColumns, 10));

    QString error;
    // The folder does not exist, so the file cannot be created, and the caller must get both false
    // and a message.
    EXPECT_FALSE(w.save(path("no/such/folder/x.xls"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(XlsWriterTest, AnEmptyWorkbookIsStillAValidFile)
{
    XlsWriter w;
    const QString file = path("empty.xls");
    ASSERT_TRUE(w.save(file, nullptr));
    // A compound file is made of whole 512-byte sectors, so the last one has to be padded. A size
    // of 0 would pass here, but not the open that follows.
    EXPECT_EQ(QFile(file).size() % 512, 0);
    XlsReader r(file);
    ASSERT_EQ(r.status, FREEXL_OK);
    ASSERT_TRUE(r.select(0));
    EXPECT_EQ(r.dimensions(), std::make_pair(0u, 0u));
}

} // namespace
