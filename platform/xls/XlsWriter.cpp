/*
 * Builds an Excel .xls workbook in memory and saves it: BIFF8 records inside a compound document.
 * The setters check their arguments and store into the current sheet; nothing is encoded before
 * save. Then workbookStream gathers the shared strings, writes the workbook-wide records and after
 * them the sheets, going back to fill in where each sheet starts. compoundDocument pads that
 * stream to whole sectors and adds the header, directory and sector tables. Cells sit in a map
 * ordered by row, then column, and the row and range calculations depend on that order.
 */
#include "platform/xls/XlsWriter.h"

#include <QHash>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Record bodies longer than this go on in CONTINUE records.
constexpr int kMaxRecordData = 8224;
// Streams below this size would belong in the mini stream; padding avoids writing one.
constexpr int kMinStreamSize = 4096;
constexpr int kSectorSize = 512;

constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kDifSect = 0xFFFFFFFC;
// The same bits as kFreeSect, but used in directory entries, for an absent sibling or child.
constexpr quint32 kNoStream = 0xFFFFFFFF;

// Style XFs 0–14 and the default cell XF 15 come first, as Excel expects; then ours.
constexpr quint16 kNormalXf = 15;
constexpr quint16 kBoldXf = 16;
// The fifth FONT record is referred to as 5: index 4 does not exist.
constexpr quint16 kBoldFont = 5;

namespace Rec {
constexpr quint16 Bof = 0x0809, Eof = 0x000A, Codepage = 0x0042, Window1 = 0x003D, Font = 0x0031, Xf = 0x00E0,
                  Style = 0x0293, BoundSheet = 0x0085, Sst = 0x00FC, Continue = 0x003C, HPageBreaks = 0x001B,
                  ColInfo = 0x007D, Dimensions = 0x0200, Row = 0x0208, LabelSst = 0x00FD, Number = 0x0203,
                  Blank = 0x0201, Window2 = 0x023E, MergedCells = 0x00E5;
}

// Appends fields in little-endian order whatever the host's byte order. Each call returns the
// object, so a chain of calls reads as the layout of the record.
class Bytes
{
public:
    QByteArray data;

    Bytes &u8(quint8 v)
    {
        data.append(char(v));
        return *this;
    }
    Bytes &u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        data.append(b, 2);
        return *this;
    }
    Bytes &u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        data.append(b, 4);
        return *this;
    }
    Bytes &f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        char b[8];
        qToLittleEndian(bits, b);
        data.append(b, 8);
        return *this;
    }
    // Counts UTF-16 units, two for a character outside the basic plane; a negative count means up
    // to the end.
    Bytes &utf16(const QString &s, qsizetype from = 0, qsizetype count = -1)
    {
        if (count < 0)
            count = s.size() - from;
        for (qsizetype i = from; i < from + count; ++i)
            u16(s.at(i).unicode());
        return *this;
    }
    Bytes &zeros(qsizetype n)
    {
        data.append(n, '\0');
        return *this;
    }
};

// The length field has 16 bits and nothing is split here: callers keep the body within
// kMaxRecordData, as writeSst does by cutting and the page breaks and merges do by their limit of
// 1026 entries.
void record(QByteArray &out, quint16 type, const QByteArray &body)
{
    Bytes head;
    head.u16(type).u16(quint16(body.size()));
    out += head.data;
    out += body;
}

// A short name: 8-bit length, flags, UTF-16 characters.
QByteArray shortString(const QString &s)
{
    // The count must fit in 8 bits; sheet names do, as addSheet cuts them to 31 characters. Flag
    // 0x01 says that the characters take two bytes each.
    Bytes b;
    b.u8(quint8(s.size())).u8(0x01).utf16(s);
    return b.data;
}

QByteArray bof(quint16 kind)
{
    Bytes b;
    b.u16(0x0600).u16(kind).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x00000006);
    return b.data;
}

QByteArray font(bool bold)
{
    Bytes b;
    b.u16(200)                 // 10 pt, in twips
        .u16(0)                // not italic, not struck out
        .u16(0x7FFF)           // the window text colour
        .u16(bold ? 700 : 400) // weight
        .u16(0)                // no super- or subscript
        .u8(0)                 // not underlined
        .u8(0)                 // family
        .u8(0)                 // character set
        .u8(0);
    b.data += shortString(QStringLiteral("Arial"));
    return b.data;
}

QByteArray xf(quint16 fontIndex, bool style, quint8 usedAttributes)
{
    Bytes b;
    b.u16(fontIndex).u16(0);        // general number format
    b.u16(style ? 0xFFF5 : 0x0001); // locked; style XFs have no parent
    b.u8(0x20)                      // bottom aligned, no wrap
        .u8(0)                      // no rotation
        .u8(0)                      // no indent
        .u8(usedAttributes);
    b.u32(0).u32(0); // no borders
    b.u16(0x20C0);   // default pattern colours
    return b.data;
}

// The shared strings. A string that does not fit in what is left of a record starts the
// next CONTINUE record; only one longer than a whole record is split, between characters,
// and the piece in the next record starts with the flag byte again. Splitting no more
// than needed keeps strings of up to two records' length readable by readers (freexl)
// that expect a split string to end in the record after its start.
void writeSst(QByteArray &out, const QStringList &strings, quint32 references)
{
    QVector<QByteArray> bodies;
    Bytes current;
    current.u32(references).u32(quint32(strings.size()));
    bool fresh = true;
    const auto room = [&] { return kMaxRecordData - int(current.data.size()); };
    const auto next = [&] {
        bodies.push_back(current.data);
        current.data.clear();
    };
    for (const QString &s : strings) {
        // The 3 is the string's length field and flag byte. With 8000 bytes used, 224 are left: a
        // string of 200 characters needs 403 and moves to the next record. The first string is
        // exempt, because it has to follow the two counts in the first record.
        if (!fresh && room() < 3 + 2 * s.size())
            next();
        fresh = false;
        current.u16(quint16(s.size())).u8(0x01);
        qsizetype done = 0;
        while (done < s.size()) {
            // Halving rounds down, so an odd byte left over never holds half a character. A string
            // of 5000 characters in an empty record puts 4110 there (8221 bytes after its 3), then
            // finds one byte left, goes to the next record and writes the flag byte and the other
            // 890.
            const qsizetype fit = std::min<qsizetype>(room() / 2, s.size() - done);
            if (fit == 0) {
                next();
                current.u8(0x01);
                continue;
            }
            current.utf16(s, done, fit);
            done += fit;
        }
    }
    // Pushed even without strings, so the SST record with its two counts is written in any case.
    bodies.push_back(current.data);
    for (int i = 0; i < bodies.size(); ++i)
        record(out, i == 0 ? Rec::Sst : Rec::Continue, bodies[i]);
}

// Overwrites four bytes that must already be in the buffer.
void put32(QByteArray &buf, qsizetype at, quint32 v)
{
    qToLittleEndian(v, buf.data() + at);
}

// An entry is 128 bytes, so four fill the directory sector. The name and its closing zero must fit
// in 64 bytes, which allows 31 characters; the length field counts that zero, giving 18 for
// "Workbook". Type 0 makes an unused entry.
QByteArray directoryEntry(const QString &name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    Bytes b;
    if (type != 0) {
        b.utf16(name).u16(0);
    }
    b.zeros(64 - b.data.size());
    b.u16(type != 0 ? quint16((name.size() + 1) * 2) : 0);
    b.u8(type).u8(type != 0 ? 1 : 0); // black in the red-black tree
    b.u32(kNoStream).u32(kNoStream).u32(child);
    b.zeros(16 + 4 + 8 + 8); // class id, state bits, times
    b.u32(start).u32(size).u32(0);
    return b.data;
}

// The compound document: the stream from sector 0, one directory sector, then the FAT
// sectors and, for streams beyond what the header's 109 FAT slots cover, DIFAT sectors.
QByteArray compoundDocument(QByteArray stream)
{
    if (stream.size() < kMinStreamSize)
        stream.append(kMinStreamSize - stream.size(), '\0');
    // Taken before the padding to whole sectors: a stream of 5000 bytes fills 10 sectors, 5120
    // bytes, but the directory still says 5000.
    const quint32 streamSize = quint32(stream.size());
    const quint32 streamSectors = (streamSize + kSectorSize - 1) / kSectorSize;
    stream.append(qsizetype(streamSectors) * kSectorSize - stream.size(), '\0');

    constexpr quint32 perSector = kSectorSize / 4;
    quint32 fatSectors = 1, difatSectors = 0;
    // The FAT lists its own sectors and the DIFAT's too, so adding one can call for another; the
    // counts grow until they agree. With 127 stream sectors, the directory and one FAT sector make
    // 129 entries, more than the 128 one sector holds; with two FAT sectors it is 130, which still
    // fits in two.
    for (;;) {
        const quint32 total = streamSectors + 1 + fatSectors + difatSectors;
        const quint32 needFat = (total + perSector - 1) / perSector;
        const quint32 needDifat = needFat > 109 ? (needFat - 109 + perSector - 2) / (perSector - 1) : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = std::max(fatSectors, needFat);
        difatSectors = std::max(difatSectors, needDifat);
    }
    // Sector numbers leave out the header, so sector n starts at byte (n + 1) * 512. The order set
    // here has to match the order in which the parts are joined at the end.
    const quint32 dirSector = streamSectors;
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDifat = firstFat + fatSectors;

    QVector<quint32> fat(qsizetype(fatSectors) * perSector, kFreeSect);
    // Each entry names the sector that follows: for 10 sectors, entries 0 to 8 hold 1 to 9 and
    // entry 9 ends the chain. Entries past the last sector in use keep kFreeSect.
    for (quint32 i = 0; i < streamSectors; ++i)
        fat[i] = i + 1 < streamSectors ? i + 1 : kEndOfChain;
    fat[dirSector] = kEndOfChain;
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[firstFat + i] = kFatSect;
    for (quint32 i = 0; i < difatSectors; ++i)
        fat[firstDifat + i] = kDifSect;

    Bytes header;
    header.data = QByteArray::fromHex("D0CF11E0A1B11AE1");
    header.zeros(16);                           // class id
    header.u16(0x003E).u16(0x0003).u16(0xFFFE); // version 3, little-endian
    header.u16(9).u16(6);                       // 512-byte sectors, 64-byte mini sectors
    header.zeros(6).u32(0);                     // reserved; no directory sector count in v3
    header.u32(fatSectors).u32(dirSector).u32(0);
    header.u32(kMinStreamSize).u32(kEndOfChain).u32(0);
    header.u32(difatSectors ? firstDifat : kEndOfChain).u32(difatSectors);
    // The 76 bytes so far and 109 slots of four bytes make up the 512 of the header; another field
    // would shift every sector.
    for (quint32 i = 0; i < 109; ++i)
        header.u32(i < fatSectors ? firstFat + i : kFreeSect);

    Bytes dir;
    // Child 1 is the position of the Workbook entry in this directory. The root has no data of its
    // own, as there is no mini stream.
    dir.data += directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    dir.data += directoryEntry(QStringLiteral("Workbook"), 2, kNoStream, 0, streamSize);
    dir.data += directoryEntry({}, 0, kNoStream, 0, 0);
    dir.data += directoryEntry({}, 0, kNoStream, 0, 0);

    Bytes tail;
    for (quint32 v : fat)
        tail.u32(v);
    for (quint32 d = 0; d < difatSectors; ++d) {
        // 127 slots carry FAT sector numbers and the last one links to the next DIFAT sector. The
        // header holds numbers 0 to 108, so the first DIFAT sector starts at 109 and the second at
        // 236.
        for (quint32 k = 0; k < perSector - 1; ++k) {
            const quint32 n = 109 + d * (perSector - 1) + k;
            tail.u32(n < fatSectors ? firstFat + n : kFreeSect);
        }
        tail.u32(d + 1 < difatSectors ? firstDifat + d + 1 : kEndOfChain);
    }
    return header.data + stream + dir.data + tail.data;
}

} // namespace

XlsWriter::XlsWriter()
{
    // There is a sheet from the start, so m_current is a valid index for all the setters. addSheet
    // adds to this one and does not replace it.
    addSheet(QStringLiteral("Sheet1"));
}

int XlsWriter::addSheet(const QString &name)
{
    Sheet s;
    s.name = name.left(31);
    m_sheets.push_back(s);
    m_current = int(m_sheets.size()) - 1;
    return m_current;
}

void XlsWriter::setCurrentSheet(int index)
{
    // An index out of range leaves the current sheet as it was.
    if (index >= 0 && index < m_sheets.size())
        m_current = index;
}

bool XlsWriter::setColumnWidth(int col, double widthInCharacters)
{
    // Written as a negated comparison so that NaN is refused as well. The cap of 255 keeps the
    // width times 256 within the record's 16-bit field.
    if (!inGrid(0, col) || !(widthInCharacters >= 0))
        return false;
    m_sheets[m_current].widths[col] = std::min(widthInCharacters, 255.0);
    return true;
}

bool XlsWriter::setRowHeight(int row, double points)
{
    if (!inGrid(row, 0) || !(points >= 0))
        return false;
    m_sheets[m_current].heights[row] = std::min(points, 409.0);
    return true;
}

bool XlsWriter::writeText(int row, int col, const QString &text, bool bold)
{
    if (!inGrid(row, col))
        return false;
    // Writing to a cell again replaces its value and its weight. Empty text is stored too and
    // becomes a formatted blank cell.
    m_sheets[m_current].cells[{row, col}] = Cell{text.left(kMaxTextLength), bold};
    return true;
}

bool XlsWriter::writeNumber(int row, int col, double value, bool bold)
{
    // Infinity and NaN are refused, and the cell keeps what it had.
    if (!inGrid(row, col) || !std::isfinite(value))
        return false;
    m_sheets[m_current].cells[{row, col}] = Cell{value, bold};
    return true;
}

bool XlsWriter::mergeCells(int firstRow, int firstCol, int lastRow, int lastCol)
{
    if (!inGrid(firstRow, firstCol) || !inGrid(lastRow, lastCol) || lastRow < firstRow || lastCol < firstCol)
        return false;
    m_sheets[m_current].merges.push_back({firstRow, firstCol, lastRow, lastCol});
    return true;
}

bool XlsWriter::addRowBreak(int row)
{
    // Row 0 has nothing above it to break from. Repeats and any order are accepted, as the writing
    // sorts the rows and drops duplicates.
    if (row <= 0 || row >= kMaxRows)
        return false;
    m_sheets[m_current].rowBreaks.push_back(row);
    return true;
}

void XlsWriter::setGridLinesShown(bool shown)
{
    m_sheets[m_current].gridLines = shown;
}

QByteArray XlsWriter::workbookStream() const
{
    QStringList strings;
    QHash<QString, quint32> stringIndex;
    quint32 references = 0;
    for (const Sheet &s : m_sheets)
        for (const auto &[at, cell] : s.cells)
            if (const auto *text = std::get_if<QString>(&cell.value); text && !text->isEmpty()) {
                // Counts cells, while the list holds distinct texts: "Total" in three cells and
                // "Net" in one give 4 references and 2 strings. A text's index is its place in
                // order of first use.
                ++references;
                if (!stringIndex.contains(*text)) {
                    stringIndex.insert(*text, quint32(strings.size()));
                    strings.push_back(*text);
                }
            }

    QByteArray out;
    record(out, Rec::Bof, bof(0x0005));
    record(out, Rec::Codepage, Bytes().u16(1200).data);
    {
        Bytes w;
        w.u16(0).u16(0).u16(0x3000).u16(0x2000).u16(0x0038).u16(0).u16(0).u16(1).u16(0x0258);
        record(out, Rec::Window1, w.data);
    }
    for (int i = 0; i < 4; ++i)
        record(out, Rec::Font, font(false));
    record(out, Rec::Font, font(true));
    // XF records are numbered by position: these take 0 to 14 and the next two 15 and 16, the
    // values of kNormalXf and kBoldXf. A record put in between would change the format of the
    // cells.
    for (int i = 0; i < 15; ++i)
        record(out, Rec::Xf, xf(i == 1 || i == 2 ? 1 : i == 3 || i == 4 ? 2 : 0, true, i == 0 ? 0x00 : 0xF4));
    record(out, Rec::Xf, xf(0, false, 0x00));
    record(out, Rec::Xf, xf(kBoldFont, false, 0x08));
    record(out, Rec::Style, Bytes().u16(0x8000).u8(0).u8(0xFF).data);

    QVector<qsizetype> offsetSlots;
    for (const Sheet &s : m_sheets) {
        Bytes b;
        b.u32(0).u16(0); // the offset is filled in once the sheet is written
        b.data += shortString(s.name);
        // Taken before the record is appended: its type and length take 4 bytes, and the offset is
        // the first field of the body.
        offsetSlots.push_back(out.size() + 4);
        record(out, Rec::BoundSheet, b.data);
    }
    writeSst(out, strings, references);
    record(out, Rec::Eof, {});

    for (int i = 0; i < m_sheets.size(); ++i) {
        const Sheet &s = m_sheets[i];
        // The sheet's offset is the position of its BOF record within the stream, not within the
        // finished file.
        put32(out, offsetSlots[i], quint32(out.size()));
        record(out, Rec::Bof, bof(0x0010));

        if (!s.rowBreaks.isEmpty()) {
            QVector<int> rows = s.rowBreaks;
            std::sort(rows.begin(), rows.end());
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
            // Breaks past the first 1026 rows in order are left out.
            rows.resize(std::min<qsizetype>(rows.size(), 1026));
            Bytes b;
            b.u16(quint16(rows.size()));
            for (int r : rows)
                b.u16(quint16(r)).u16(0).u16(kMaxColumns - 1);
            record(out, Rec::HPageBreaks, b.data);
        }
        for (const auto &[col, width] : s.widths) {
            Bytes b;
            // Widths are in 1/256 of a character, so 10.5 becomes 2688.
            b.u16(quint16(col)).u16(quint16(col)).u16(quint16(std::lround(width * 256)));
            b.u16(kNormalXf).u16(0).u16(0);
            record(out, Rec::ColInfo, b.data);
        }

        // The last row and column start at -1 because the record holds limits one past the end: a
        // sheet without cells gives 0 for all four. Cells at row 2, column 1 and row 4, column 3
        // give rows 2 to 5 and columns 1 to 4. The map's ends supply the rows, but columns need
        // the scan.
        int firstRow = 0, lastRow = -1, firstCol = 0, lastCol = -1;
        if (!s.cells.empty()) {
            firstRow = s.cells.begin()->first.first;
            lastRow = s.cells.rbegin()->first.first;
            firstCol = kMaxColumns;
            for (const auto &[at, cell] : s.cells) {
                firstCol = std::min(firstCol, at.second);
                lastCol = std::max(lastCol, at.second);
            }
        }
        {
            Bytes b;
            b.u32(quint32(firstRow))
                .u32(quint32(lastRow + 1))
                .u16(quint16(firstCol))
                .u16(quint16(lastCol + 1));
            b.u16(0);
            record(out, Rec::Dimensions, b.data);
        }
        for (const auto &[row, points] : s.heights) {
            int lo = 0, hi = 0;
            // Finds the row's first cell and, just before the first cell of any later row, its
            // last. Cells in columns 2 and 5 give lo 2 and hi 6; a row without cells keeps 0 and
            // 0. Stepping back is valid because the row is known to have a cell. Heights are in
            // twentieths of a point, so 15 becomes 300.
            const auto from = s.cells.lower_bound({row, 0});
            if (from != s.cells.end() && from->first.first == row) {
                lo = from->first.second;
                hi = std::prev(s.cells.lower_bound({row + 1, 0}))->first.second + 1;
            }
            Bytes b;
            b.u16(quint16(row)).u16(quint16(lo)).u16(quint16(hi)).u16(quint16(std::lround(points * 20)));
            b.u16(0).u16(0).u16(0x0140).u16(kNormalXf); // custom height
            record(out, Rec::Row, b.data);
        }
        for (const auto &[at, cell] : s.cells) {
            Bytes b;
            b.u16(quint16(at.first)).u16(quint16(at.second)).u16(cell.bold ? kBoldXf : kNormalXf);
            // Empty texts were left out of the shared strings above by the same test, so each text
            // that reaches the lookup has an index.
            if (const auto *text = std::get_if<QString>(&cell.value); text && text->isEmpty()) {
                record(out, Rec::Blank, b.data); // readers refuse empty shared strings
            } else if (text) {
                b.u32(stringIndex.value(*text));
                record(out, Rec::LabelSst, b.data);
            } else {
                b.f64(std::get<double>(cell.value));
                record(out, Rec::Number, b.data);
            }
        }
        {
            quint16 flags = 0x0004 | 0x0010 | 0x0020 | 0x0080; // headings, zeros, default colours, outline
            if (s.gridLines)
                flags |= 0x0002;
            // The first sheet is the one shown on opening, whichever is current in the writer.
            if (i == 0)
                flags |= 0x0200 | 0x0400; // selected and shown
            Bytes b;
            b.u16(flags).u16(0).u16(0).u16(0x40).u16(0).u16(0).u16(0).u32(0);
            record(out, Rec::Window2, b.data);
        }
        // A full record of 1026 ranges takes 2 + 1026 * 8 = 8210 bytes, within the record limit;
        // the ranges after that go into further records.
        for (qsizetype from = 0; from < s.merges.size(); from += 1026) {
            const qsizetype n = std::min<qsizetype>(1026, s.merges.size() - from);
            Bytes b;
            b.u16(quint16(n));
            for (qsizetype k = from; k < from + n; ++k) {
                const Range &r = s.merges[k];
                b.u16(quint16(r.firstRow))
                    .u16(quint16(r.lastRow))
                    .u16(quint16(r.firstCol))
                    .u16(quint16(r.lastCol));
            }
            record(out, Rec::MergedCells, b.data);
        }
        record(out, Rec::Eof, {});
    }
    return out;
}

bool XlsWriter::save(const QString &path, QString *error) const
{
    const QByteArray file = compoundDocument(workbookStream());
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and commit puts it in place of the target, so a failed
    // step leaves an existing file as it was. The error text is optional and is set only on
    // failure.
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size() || !out.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
        return false;
    }
    return true;
}
