/*
 * Reads the cells of an Excel 97 workbook stream. scan comes first: it walks the workbook globals
 * for sheets, number formats and shared strings, then the remaining substreams to check record
 * lengths and claimed sheet sizes. readCells then walks one sheet from its stored offset, turns
 * each cell record into text with the tables scan left in the members, and hands it to a
 * SheetRowsBuilder. Both go through BiffRecordReader, which also carries progress and stop
 * requests.
 */
#include "platform/sheet/BiffScanner.h"

#include "platform/sheet/SheetReadProgress.h"
#include "platform/sheet/SheetRowsBuilder.h"

#include <QHash>
#include <QtEndian>

#include <cstring>

namespace {

// The record types that scan and readCells act on; others are passed over by their length.
enum BiffRecordType : quint16
{
    kBiffFormula = 0x0006,
    kBiffEof = 0x000A,
    kBiffDateMode = 0x0022,
    kBiffFilePass = 0x002F,
    kBiffContinue = 0x003C,
    kBiffBoundSheet = 0x0085,
    kBiffMulRk = 0x00BD,
    kBiffRString = 0x00D6,
    kBiffXf = 0x00E0,
    kBiffSst = 0x00FC,
    kBiffLabelSst = 0x00FD,
    kBiffDimension = 0x0200,
    kBiffNumber = 0x0203,
    kBiffLabel = 0x0204,
    kBiffBoolErr = 0x0205,
    kBiffString = 0x0207,
    kBiffRk = 0x027E,
    kBiffFormat = 0x041E,
    kBiffBof = 0x0809,
};
// Limit for a record's data, not counting its four-byte header.
constexpr int kBiffMaxRecord = 8224;
constexpr quint32 kBiffMaxRows = 65536;
constexpr quint32 kBiffMaxColumns = 256;
constexpr qsizetype kBiffProgressStep = 64 * 1024; // bytes of records between two progress steps
constexpr qint64 kBiffStringsPerStep = 4096;       // shared strings read between two steps

// A view of one record: data points into the stream, which has to outlive it. The number readers
// return 0 when the value would reach past the record's end, so short records need no check before
// them.
struct BiffRecord
{
    quint16 type = 0;
    qsizetype offset = 0; // of the record's header
    const uchar *data = nullptr;
    int size = 0;

    quint16 u16(int at) const { return at + 2 <= size ? qFromLittleEndian<quint16>(data + at) : 0; }
    quint32 u32(int at) const { return at + 4 <= size ? qFromLittleEndian<quint32>(data + at) : 0; }
    double f64(int at) const
    {
        if (at + 8 > size)
            return 0;
        const quint64 bits = qFromLittleEndian<quint64>(data + at);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
};

// Reads records one after the other; a record that runs past the stream or is longer than
// the format allows ends the walk as damaged. A progress is told of every stretch of the
// span from `from` to `end` walked, and its stop ends the walk.
class BiffRecordReader
{
public:
    // Keeps a reference to the stream, so the stream must outlive the reader. end only scales the
    // progress and does not stop the walk; a negative value means the end of the stream.
    BiffRecordReader(const QByteArray &stream, qsizetype from, SheetReadProgress *progress = nullptr,
                     qsizetype end = -1)
        : m_stream(stream), m_at(from), m_from(from), m_told(from), m_end(end < 0 ? stream.size() : end),
          m_progress(progress)
    {
    }

    // Returns false at the end, on damage and on a stop alike, so callers ask damaged() and the
    // progress which it was. A copy of the reader walks on independently, which the callers use to
    // look ahead.
    bool next(BiffRecord &r)
    {
        if (m_progress && m_at - m_told >= kBiffProgressStep) {
            m_told = m_at;
            if (!m_progress->step(m_at - m_from, m_end - m_from))
                return false;
        }
        // Fewer than four bytes left cannot hold a header; this counts as a normal end, not as
        // damage.
        if (m_at + 4 > m_stream.size())
            return false;
        const uchar *p = reinterpret_cast<const uchar *>(m_stream.constData()) + m_at;
        r.type = qFromLittleEndian<quint16>(p);
        r.size = qFromLittleEndian<quint16>(p + 2);
        r.offset = m_at;
        r.data = p + 4;
        if (r.size > kBiffMaxRecord || m_at + 4 + r.size > m_stream.size()) {
            m_damaged = true;
            return false;
        }
        m_at += 4 + r.size;
        return true;
    }
    bool damaged() const { return m_damaged; }

private:
    const QByteArray &m_stream;
    qsizetype m_at;
    qsizetype m_from;
    qsizetype m_told;
    qsizetype m_end;
    SheetReadProgress *m_progress;
    bool m_damaged = false;
};

// Bit 1 chooses between a signed 30-bit integer and the upper 30 bits of a double; bit 0 asks for
// a division by 100. 0xC0E7 has both bits set: 49383 >> 2 is 12345, giving 123.45. 0x3FF00000 has
// neither and gives 1.0.
double biffRk(quint32 rk)
{
    double v;
    if (rk & 0x02) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100.0 : v;
}

// An XLUnicodeString at `at`: a character count of countBytes bytes, a flags byte and the
// characters (one byte each unless the flags say two); rich-text and phonetic runs after
// the characters are not read.
QString biffString(const BiffRecord &r, int at, int countBytes)
{
    // A record too short for the count and the flags gives an empty text.
    if (at + countBytes + 1 > r.size)
        return {};
    const int count = countBytes == 1 ? r.data[at] : r.u16(at);
    const uchar flags = r.data[at + countBytes];
    int p = at + countBytes + 1;
    // The rich-text run count (two bytes) and the phonetic size (four bytes) stand between the
    // flags and the characters, so they are stepped over when the flags announce them.
    if (flags & 0x08)
        p += 2;
    if (flags & 0x04)
        p += 4;
    if (flags & 0x01) {
        // The count is cut to what the record holds: 10 characters claimed with 6 bytes left give
        // 3.
        const int n = qMin(count, (r.size - p) / 2);
        QString s(n, Qt::Uninitialized);
        for (int i = 0; i < n; ++i)
            s[i] = QChar(qFromLittleEndian<quint16>(r.data + p + 2 * i));
        return s;
    }
    // One-byte characters are UTF-16 units without their zero high byte, which is the same as
    // Latin-1.
    const int n = qMin(count, r.size - p);
    return n > 0 ? QString::fromLatin1(reinterpret_cast<const char *>(r.data + p), n) : QString();
}

// A text that may run over records: the shared-string table (an SST record) or a formula's
// text result (a STRING record), with the CONTINUE records after it, read as one run of
// bytes, except that characters split by a record boundary resume after a new flags byte
// that says whether they are one or two bytes wide.
class BiffSstReader
{
public:
    // Keeps only the pointer and the size, so the stream has to stay in place while strings are
    // read.
    void add(const BiffRecord &r) { m_parts.append({r.data, r.size}); }
    bool ok() const { return m_ok; }

    // The first string at `at` of the first record (8: after the SST's own counts).
    void start(int at)
    {
        m_part = 0;
        m_at = at;
    }

    // Reads the string at the current place and leaves the place at the one after it, so the
    // strings of a table have to be read in order. Running out of bytes gives an empty string and
    // makes ok() false.
    QString next()
    {
        const int count = u16();
        const uchar flags = byte();
        const int runs = (flags & 0x08) ? u16() : 0;
        const qint64 phonetic = (flags & 0x04) ? qint64(u32()) : 0;
        bool wide = flags & 0x01;
        QString s;
        s.reserve(qMin(count, 4096));
        for (int i = 0; m_ok && i < count; ++i) {
            // Checked before each character, because only here does a new record begin with a
            // flags byte. If three of five characters fit in one record, the next one starts with
            // its flags and then holds the other two, perhaps in another width.
            if (m_part < m_parts.size() && m_at >= m_parts.at(m_part).size) {
                ++m_part;
                m_at = 0;
                wide = byte() & 0x01;
            }
            s += wide ? QChar(u16()) : QChar(byte());
        }
        // Formatting runs take four bytes each and are followed by the phonetic data; both have to
        // be passed to reach the next string.
        skip(4ll * runs + phonetic);
        return m_ok ? s : QString();
    }

private:
    struct Part
    {
        const uchar *data;
        int size;
    };

    uchar byte()
    {
        // Moves over record ends without expecting a flags byte, as needed for counts, flags and
        // other bytes that are not characters.
        while (m_part < m_parts.size() && m_at >= m_parts.at(m_part).size) {
            ++m_part;
            m_at = 0;
        }
        if (m_part >= m_parts.size()) {
            // Nothing sets m_ok back to true, so one check after a string covers all its reads.
            m_ok = false;
            return 0;
        }
        return m_parts.at(m_part).data[m_at++];
    }
    quint16 u16()
    {
        // The low byte is read in a statement of its own, since C++ does not fix which operand of
        // | is evaluated first.
        const quint16 lo = byte();
        return quint16(lo | (byte() << 8));
    }
    quint32 u32()
    {
        const quint32 lo = u16();
        return lo | (quint32(u16()) << 16);
    }
    void skip(qint64 n)
    {
        while (m_ok && n > 0) {
            if (m_part >= m_parts.size()) {
                m_ok = false;
                return;
            }
            // Takes what is left of the current record, then goes on in the next, so the skipped
            // bytes may span several.
            const qint64 here = qMin<qint64>(n, m_parts.at(m_part).size - m_at);
            m_at += int(here);
            n -= here;
            if (n > 0) {
                ++m_part;
                m_at = 0;
            }
        }
    }

    QVector<Part> m_parts;
    int m_part = 0;
    int m_at = 0;
    bool m_ok = true;
};

QString biffDamaged(const QString &what)
{
    return QStringLiteral("文件已损坏：%1").arg(what);
}

} // namespace

// An index outside the style table counts as a plain number, so a bad style does not lose the
// cell's value.
SheetCellText::Kind BiffScanner::kindOfXf(int xf) const
{
    return xf >= 0 && xf < m_xfKinds.size() ? m_xfKinds.at(xf) : SheetCellText::Kind::Number;
}

bool BiffScanner::scan(const QByteArray &stream, const SheetLimits &limits, QString *error,
                       SheetReadProgress *progress)
{
    // Whatever a stopped walk looks like afterwards, the read was stopped.
    const auto fail = [error, progress](const QString &why) {
        if (error)
            *error = progress && progress->stopped() ? SheetReadProgress::stoppedText() : why;
        return false;
    };
    // Kept because readCells walks the same bytes later, at the offsets found here. m_sheets is
    // emptied now and filled only at the very end, so a failed scan leaves no sheet to read.
    m_stream = stream;
    m_sheets.clear();
    m_xfKinds.clear();
    m_strings.clear();
    m_stringBytes = 0;
    m_date1904 = false;

    BiffRecordReader reader(m_stream, 0, progress);
    BiffRecord r;
    if (!reader.next(r) || r.type != kBiffBof)
        return fail(biffDamaged(QStringLiteral("工作簿数据无效。")));
    if (r.u16(0) != 0x0600)
        return fail(QStringLiteral("不支持的Excel版本：只能读取Excel 97及以后的工作簿。"));

    // The workbook globals, up to their EOF.
    QHash<int, QString> formats; // FORMAT records: id → code
    QVector<int> xfFormats;      // XF records in order: their format id
    QVector<Sheet> all;
    QVector<bool> isWorksheet;
    bool globalsEnd = false;
    while (!globalsEnd && reader.next(r)) {
        switch (r.type) {
        case kBiffEof:
            globalsEnd = true;
            break;
        case kBiffFilePass:
            // Encryption makes the contents of the records that follow unreadable, so the scan
            // ends here.
            return fail(QStringLiteral("工作簿已加密，无法读取。"));
        case kBiffDateMode:
            m_date1904 = r.u16(0) == 1;
            break;
        case kBiffFormat:
            formats.insert(r.u16(0), biffString(r, 2, 2));
            break;
        case kBiffXf:
            xfFormats << r.u16(2);
            break;
        case kBiffBoundSheet: {
            if (all.size() >= limits.maxSheets)
                return fail(QStringLiteral("工作表过多，超出可读取的范围。"));
            Sheet s;
            s.offset = r.u32(0);
            // Counts every sheet of the workbook, also those that are not worksheets, so it can
            // differ from the index in m_sheets.
            s.position = int(all.size());
            s.name = biffString(r, 6, 1);
            all << s;
            isWorksheet << (r.size > 5 && r.data[5] == 0);
            break;
        }
        case kBiffSst: {
            // Every string takes at least three bytes; a count beyond that is a lie the
            // string table would be allocated from.
            BiffSstReader sst;
            sst.add(r);
            qint64 bytes = r.size;
            // The copy looks ahead, and reader follows only over CONTINUE records. The first
            // record of another type is thus left for the outer loop.
            BiffRecordReader ahead = reader;
            BiffRecord c;
            while (ahead.next(c) && c.type == kBiffContinue) {
                sst.add(c);
                bytes += c.size;
                reader.next(c);
            }
            // Held in 64 bits so that the multiplication by 3 below cannot overflow.
            const qint64 count = r.u32(4);
            if (r.size < 8 || count * 3 > bytes)
                return fail(biffDamaged(QStringLiteral("共享字符串表无效。")));
            m_strings.clear();
            m_strings.reserve(int(qMin<qint64>(count, 65536)));
            m_stringBytes = 0;
            sst.start(8);
            for (qint64 i = 0; i < count; ++i) {
                // The position stays at the SST record while its strings are read, so this call
                // mainly gives a stop the chance to take effect within a long table.
                if (progress && i % kBiffStringsPerStep == kBiffStringsPerStep - 1 &&
                    !progress->step(r.offset, m_stream.size()))
                    return fail(QString());
                m_strings << sst.next();
                m_stringBytes += SheetRowsBuilder::costOf(m_strings.constLast());
                if (!sst.ok())
                    return fail(biffDamaged(QStringLiteral("共享字符串表无效。")));
                // Tested after every string, so memory use ends soon after the limit instead of
                // after the whole table.
                if (m_stringBytes > limits.maxTextBytes)
                    return fail(QStringLiteral("文件内容过大，超出可读取的范围。"));
            }
            break;
        }
        default:
            break;
        }
    }
    if (!globalsEnd)
        return fail(biffDamaged(QStringLiteral("工作簿数据不完整。")));

    // Done after the loop because each XF names its format by id, and both lists are complete only
    // at the end of the globals.
    m_xfKinds = SheetCellText::kindsOfStyles(xfFormats, formats);

    // Every substream: the record chain and the size its sheet claims, each sheet alone.
    int depth = 0;
    while (reader.next(r)) {
        if (r.type == kBiffBof) {
            ++depth;
        } else if (r.type == kBiffEof) {
            // A stray EOF must not take the depth below zero, or the next sheet's DIMENSION would
            // be missed.
            depth = qMax(0, depth - 1);
        } else if (depth > 0 && r.type == kBiffDimension) {
            // The record gives the row and column after the last used ones, which serve as counts.
            // A full sheet of 65536 by 256 claims 16777216 cells, and that product is held against
            // the limit.
            const quint32 rows = r.u32(4);
            const quint32 columns = r.u16(10);
            if (rows > kBiffMaxRows || columns > kBiffMaxColumns || qint64(rows) * columns > limits.maxCells)
                return fail(
                    QStringLiteral("工作表过大（%1 行 × %2 列），超出可读取的范围。").arg(rows).arg(columns));
        }
    }
    // A stop also ends the loop above, so it has to be told apart from a walk that reached the
    // end.
    if (progress && progress->stopped())
        return fail(QString());
    if (reader.damaged())
        return fail(biffDamaged(QStringLiteral("记录长度无效。")));
    for (qsizetype i = 0; i < all.size(); ++i)
        if (isWorksheet.at(i))
            m_sheets << all.at(i);
    return true;
}

// Needs a successful scan before it. The sheet index counts worksheets only, as m_sheets does.
// Cells go to the builder as they are met, so after a failure it may already hold some of them.
bool BiffScanner::readCells(int sheet, SheetRowsBuilder &builder, QString *error,
                            SheetReadProgress *progress) const
{
    const auto fail = [&builder, error, progress](const QString &why) {
        // A stop comes before any other reason; an empty reason means that the builder refused a
        // cell and has the message.
        if (error)
            *error = progress && progress->stopped() ? SheetReadProgress::stoppedText()
                     : why.isEmpty()                 ? builder.error()
                                                     : why;
        return false;
    };
    if (sheet < 0 || sheet >= m_sheets.size())
        return fail(QStringLiteral("工作表不存在。"));
    // The sheet's records run up to the next sheet's, as far as the progress can tell.
    const qsizetype from = m_sheets.at(sheet).offset;
    qsizetype end = m_stream.size();
    // Sheets need not be stored in tab order, so the nearest greater offset is looked for: with
    // sheets at 1000, 5000 and 3000, the first one ends at 3000.
    for (const Sheet &s : m_sheets)
        if (qsizetype(s.offset) > from)
            end = qMin(end, qsizetype(s.offset));
    BiffRecordReader reader(m_stream, from, progress, end);
    BiffRecord r;
    if (!reader.next(r) || r.type != kBiffBof)
        return fail(biffDamaged(QStringLiteral("找不到工作表的数据。")));
    const auto put = [&](int row, int column, int xf, double v) {
        return builder.set(row, column, SheetCellText::value(v, kindOfXf(xf), m_date1904));
    };
    // Starts at 1 because the sheet's own BOF has been read already; its matching EOF ends the
    // loop.
    int depth = 1;
    int pendingRow = -1, pendingColumn = -1; // a formula whose text result follows
    while (depth > 0 && reader.next(r)) {
        bool ok = true;
        switch (r.type) {
        case kBiffBof:
            ++depth;
            break;
        case kBiffEof:
            --depth;
            break;
        default:
            // Records of a nested substream, such as an embedded chart, are not cells of this
            // sheet.
            if (depth != 1)
                break;
            if (r.type == kBiffNumber && r.size >= 14) {
                ok = put(r.u16(0), r.u16(2), r.u16(4), r.f64(6));
            } else if (r.type == kBiffRk && r.size >= 10) {
                ok = put(r.u16(0), r.u16(2), r.u16(4), biffRk(r.u32(6)));
            } else if (r.type == kBiffMulRk && r.size >= 12) {
                // After the row and first column come six-byte pairs of style and RK value, then
                // two bytes for the last column. A record of 18 bytes has pairs at 4 and 10, so it
                // fills two cells.
                for (int i = 0, at = 4; ok && at + 6 <= r.size - 2; ++i, at += 6)
                    ok = put(r.u16(0), r.u16(2) + i, r.u16(at), biffRk(r.u32(at + 2)));
            } else if (r.type == kBiffBoolErr && r.size >= 8) {
                const int value = r.data[6];
                // Byte 7 tells whether byte 6 is an error code or a truth value.
                ok = builder.set(r.u16(0), r.u16(2),
                                 r.data[7] ? SheetCellText::biffError(value)
                                           : SheetCellText::boolean(value != 0));
            } else if (r.type == kBiffFormula && r.size >= 20) {
                const int row = r.u16(0), column = r.u16(2);
                // The eight result bytes hold a double unless the last two are FFFF; then byte 6
                // gives the kind of result and byte 8 a truth value or error code.
                if (r.u16(12) == 0xFFFF) {
                    switch (r.data[6]) {
                    case 0:
                        // The text itself follows in a STRING record that does not name its cell,
                        // so the place is remembered until then.
                        pendingRow = row;
                        pendingColumn = column;
                        break;
                    case 1:
                        ok = builder.set(row, column, SheetCellText::boolean(r.data[8] != 0));
                        break;
                    case 2:
                        ok = builder.set(row, column, SheetCellText::biffError(r.data[8]));
                        break;
                    default:
                        break;
                    }
                } else {
                    ok = put(row, column, r.u16(4), r.f64(6));
                }
            } else if (r.type == kBiffLabelSst && r.size >= 10) {
                const quint32 i = r.u32(6);
                // An index beyond the shared strings gives an empty text instead of ending the
                // read.
                ok = builder.set(r.u16(0), r.u16(2),
                                 i < quint32(m_strings.size()) ? m_strings.at(i) : QString());
            } else if ((r.type == kBiffLabel || r.type == kBiffRString) && r.size >= 9) {
                ok = builder.set(r.u16(0), r.u16(2), biffString(r, 6, 2));
            } else if (r.type == kBiffString && pendingRow >= 0) {
                // A text longer than one record goes on in CONTINUE records, as the SST does.
                BiffSstReader text;
                text.add(r);
                BiffRecordReader ahead = reader;
                BiffRecord c;
                while (ahead.next(c) && c.type == kBiffContinue) {
                    text.add(c);
                    reader.next(c);
                }
                // Unlike the SST, a STRING record has no counts of its own before the text, so
                // reading starts at 0.
                text.start(0);
                ok = builder.set(pendingRow, pendingColumn, text.next());
                // Cleared so that another STRING record cannot overwrite this cell.
                pendingRow = pendingColumn = -1;
            }
            break;
        }
        if (!ok)
            return fail(QString());
    }
    if (progress && progress->stopped())
        return fail(QString());
    if (reader.damaged())
        return fail(biffDamaged(QStringLiteral("记录长度无效。")));
    return true;
}
