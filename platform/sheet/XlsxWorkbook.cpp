/*
 * Reads an xlsx package and turns its worksheets into SheetRows on demand. open() follows the
 * package's relations from the root to the workbook part and from there gathers the sheet list,
 * the number format kinds and the shared strings. readSheet() later unpacks one worksheet and
 * resolves its cells against those tables, so open() must have succeeded first, and the archive is
 * kept open in between. Cells are read through XlsxSheetScanner, the other parts through the
 * QXmlStreamReader of ZipXmlPart.
 */
#include "platform/sheet/XlsxWorkbook.h"

#include "platform/sheet/SheetRowsBuilder.h"
#include "platform/sheet/XlsxSheetScanner.h"
#include "platform/sheet/ZipArchive.h"
#include "platform/sheet/ZipXmlPart.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

// Both bounds count from one: row number 1048576 is still valid, while a zero-based column has to
// stay below 16384.
constexpr int kXlsxMaxRows = 1048576;
constexpr int kXlsxMaxColumns = 16384;
constexpr qint64 kXlsxMaxEntries = 10000; // a workbook has a few dozen parts

// The attributes as written in the part; the target still has to go through xlsxResolve with the
// source part's name.
struct XlsxRelation
{
    QString id;
    QString type;
    QString target;
};

// The relations part of a part: "xl/workbook.xml" has "xl/_rels/workbook.xml.rels".
QString xlsxRelsOf(const QString &part)
{
    // Without a slash this is -1, so the folder comes out empty and the name whole: "workbook.xml"
    // gives "_rels/workbook.xml.rels".
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// A relation's target as a part name: relative to the source part's folder unless absolute.
QString xlsxResolve(const QString &source, const QString &target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    const qsizetype slash = source.lastIndexOf(u'/');
    // "xl/workbook.xml" with "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml"; cleanPath
    // folds any "../" in the target.
    return QDir::cleanPath(source.left(slash + 1) + target);
}

// Compares without the prefix, so "id" finds "r:id" whatever prefix the part chose, yet not
// "sheetId". A missing attribute gives a null string, which toInt() turns into 0.
QString xlsxAttribute(const QXmlStreamReader &xml, QStringView localName)
{
    for (const QXmlStreamAttribute &a : xml.attributes())
        if (a.name() == localName)
            return a.value().toString();
    return {};
}

// Characters the format cannot hold stand as _xHHHH_ in the part ("_x000D_" a carriage
// return, "_x005F_" the underscore itself).
QString xlsxUnescape(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // The closing underscore sits six places on, hence the bound: "_x000D_" has seven
        // characters and just fits.
        if (text.at(i) == u'_' && i + 6 < n && text.at(i + 1) == u'x' && text.at(i + 6) == u'_') {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                // Together with the loop's own step this passes the whole escape, so its result is
                // not scanned again: "_x005F_x000D_" becomes the literal "_x000D_".
                i += 6;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

// "AB12" as a zero-based row and column; false when it is no cell inside the format's grid.
bool xlsxCellRef(QStringView ref, int &row, int &column)
{
    qsizetype i = 0;
    int c = 0;
    while (i < ref.size() && ref.at(i).isLetter() && ref.at(i).unicode() < 128) {
        // Base 26 with A as 1, not 0: "AB" is 1 * 26 + 2 = 28, the zero-based column 27, and "XFD"
        // is 16384, the last one.
        c = c * 26 + (ref.at(i).toUpper().unicode() - u'A' + 1);
        // Tested after each letter, not after the loop, so that a long run of letters cannot
        // overflow c.
        if (c > kXlsxMaxColumns)
            return false;
        ++i;
    }
    // Letters without a number, or a number without letters, are no cell.
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1 || r > kXlsxMaxRows)
        return false;
    // Written on success alone; a refused reference leaves the caller's row and column as they
    // were.
    row = r - 1;
    column = c - 1;
    return true;
}

// In the part's order: where a package names two parts of one kind, the first is the one
// read, the same on every run.
QList<XlsxRelation> xlsxReadRelations(ZipArchive &zip, const QString &part, qint64 limit, QString *error)
{
    QList<XlsxRelation> relations;
    ZipXmlPart rels(zip, part, limit);
    while (rels.next())
        if (rels.xml().isStartElement() && rels.xml().name() == u"Relationship")
            relations.append({xlsxAttribute(rels.xml(), u"Id"), xlsxAttribute(rels.xml(), u"Type"),
                              xlsxAttribute(rels.xml(), u"Target")});
    // A missing relations part is no error and gives an empty list. On success the error string is
    // left untouched, so callers start with an empty one and test it afterwards.
    if (rels.exists() && !rels.error().isEmpty() && error)
        *error = rels.error();
    return relations;
}

// Compares the end of the type alone, since the URI before it differs between variants of the
// format. The result points into the list passed in, which must outlive it.
const XlsxRelation *xlsxFirstOfType(const QList<XlsxRelation> &relations, QLatin1String typeEnd)
{
    for (const XlsxRelation &r : relations)
        if (r.type.endsWith(typeEnd))
            return &r;
    return nullptr;
}

} // namespace

XlsxWorkbook::XlsxWorkbook() = default;
XlsxWorkbook::~XlsxWorkbook() = default;

bool XlsxWorkbook::open(const QString &path, const SheetLimits &limits, QString *error,
                        SheetReadProgress *progress)
{
    m_limits = limits;
    m_progress = progress;
    m_fileBytes = QFileInfo(path).size();
    // Rows are kept under part names, and these recur from one workbook to the next, so what was
    // read from an earlier file must go.
    m_read.clear();
    m_zip = std::make_unique<ZipArchive>();
    if (!m_zip->open(path, kXlsxMaxEntries)) {
        if (error)
            *error = QStringLiteral("文件已损坏：无法打开压缩的工作簿。");
        m_zip.reset();
        return false;
    }
    if (!readWorkbook(error)) {
        // Without an archive readSheet() refuses any index, even if some sheets were listed before
        // the failure.
        m_zip.reset();
        return false;
    }
    return true;
}

// Styles and shared strings are loaded here, ahead of any sheet, because cells refer to both by
// index.
bool XlsxWorkbook::readWorkbook(QString *error)
{
    QString why;
    // The usual place, used when the root relations name no office document.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    const QList<XlsxRelation> root =
        xlsxReadRelations(*m_zip, QStringLiteral("_rels/.rels"), m_limits.maxOtherXmlBytes, &why);
    if (const XlsxRelation *r = xlsxFirstOfType(root, QLatin1String("/officeDocument")))
        workbookPart = xlsxResolve(QString(), r->target);
    if (!why.isEmpty()) {
        *error = why;
        return false;
    }
    const QList<XlsxRelation> relations =
        xlsxReadRelations(*m_zip, xlsxRelsOf(workbookPart), m_limits.maxOtherXmlBytes, &why);
    if (!why.isEmpty()) {
        *error = why;
        return false;
    }
    // Points into `relations`, which stays unchanged until the function returns. Of relations
    // sharing an id the first is kept.
    QHash<QString, const XlsxRelation *> byId;
    for (const XlsxRelation &r : relations)
        if (!byId.contains(r.id))
            byId.insert(r.id, &r);

    ZipXmlPart workbook(*m_zip, workbookPart, m_limits.maxOtherXmlBytes, m_progress);
    if (!workbook.exists()) {
        *error = QStringLiteral("不是Excel工作簿（.xls或.xlsx）。");
        return false;
    }
    m_sheets.clear();
    while (workbook.next()) {
        QXmlStreamReader &xml = workbook.xml();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"workbookPr") {
            const QString v = xlsxAttribute(xml, u"date1904");
            m_date1904 = v == u"1" || v == u"true";
        } else if (xml.name() == u"sheet") {
            const XlsxRelation *r = byId.value(xlsxAttribute(xml, u"id"));
            if (r == nullptr || !r->type.endsWith(QLatin1String("/worksheet")))
                continue; // chart and dialog sheets hold no cells
            // Tested before appending, so exactly maxSheets worksheets are accepted; skipped
            // sheets do not count.
            if (m_sheets.size() >= m_limits.maxSheets) {
                *error = QStringLiteral("工作表过多，超出可读取的范围。");
                return false;
            }
            m_sheets.append({xlsxAttribute(xml, u"name"), xlsxResolve(workbookPart, r->target)});
        }
    }
    // The loop ends alike at the end of the part and at a failure; the error string tells them
    // apart.
    if (!workbook.error().isEmpty()) {
        *error = workbook.error();
        return false;
    }
    if (const XlsxRelation *r = xlsxFirstOfType(relations, QLatin1String("/styles")))
        if (!readStyles(xlsxResolve(workbookPart, r->target), error))
            return false;
    if (const XlsxRelation *r = xlsxFirstOfType(relations, QLatin1String("/sharedStrings")))
        if (!readStrings(xlsxResolve(workbookPart, r->target), error))
            return false;
    return true;
}

bool XlsxWorkbook::readStyles(const QString &part, QString *error)
{
    ZipXmlPart styles(*m_zip, part, m_limits.maxOtherXmlBytes, m_progress);
    QHash<int, QString> formats;
    QVector<int> styleFormats; // cellXfs in order: their number format id
    // xf elements also stand in cellStyleXfs. Counting those would shift the positions that a
    // cell's "s" attribute refers to.
    bool inCellXfs = false;
    while (styles.next()) {
        QXmlStreamReader &xml = styles.xml();
        if (xml.isStartElement()) {
            if (xml.name() == u"numFmt")
                formats.insert(xlsxAttribute(xml, u"numFmtId").toInt(),
                               xlsxAttribute(xml, u"formatCode").left(SheetCellText::MaxCodeLength));
            else if (xml.name() == u"cellXfs")
                inCellXfs = true;
            else if (inCellXfs && xml.name() == u"xf")
                styleFormats << xlsxAttribute(xml, u"numFmtId").toInt();
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    if (styles.exists() && !styles.error().isEmpty()) {
        *error = styles.error();
        return false;
    }
    // Done after the whole part is read, so a custom format is known wherever it stands in
    // relation to the styles using it.
    m_styleKinds = SheetCellText::kindsOfStyles(styleFormats, formats);
    return true;
}

bool XlsxWorkbook::readStrings(const QString &part, QString *error)
{
    // The allowance grows with the size of the file on disk but starts at 128 MiB. If the factor
    // were 100, a 1 MiB file would get 128 MiB and a 4 MiB file 400 MiB, either one cut to
    // maxStringsXmlBytes if that is lower.
    const qint64 limit = qMin(m_limits.maxStringsXmlBytes,
                              qMax<qint64>(128ll << 20, m_fileBytes * m_limits.stringsXmlPerFileByte));
    ZipXmlPart strings(*m_zip, part, limit, m_progress);
    m_strings.clear();
    m_stringBytes = 0;
    QString current;
    bool inItem = false;
    while (strings.next()) {
        QXmlStreamReader &xml = strings.xml();
        if (xml.isStartElement()) {
            if (xml.name() == u"si") {
                inItem = true;
                current.clear();
            } else if (xml.name() == u"rPh") {
                strings.skipElement(); // the phonetic guide is not the text
            } else if (inItem && xml.name() == u"t") {
                // Rich text splits one string over several runs, each with its own t, so the
                // pieces are joined.
                current += strings.elementText();
            }
        } else if (xml.isEndElement() && xml.name() == u"si") {
            inItem = false;
            // An empty item is stored too: cells name a string by its position, and leaving one
            // out would shift those after it.
            m_strings << xlsxUnescape(current);
            m_stringBytes += SheetRowsBuilder::costOf(current);
            // Checked item by item, so that an oversized table stops early instead of being built
            // in full first.
            if (m_stringBytes > m_limits.maxTextBytes) {
                *error = QStringLiteral("文件内容过大，超出可读取的范围。");
                return false;
            }
        }
    }
    if (strings.exists() && !strings.error().isEmpty()) {
        *error = strings.error();
        return false;
    }
    return true;
}

// In the order of m_sheets, so a name's position is the index readSheet() takes.
QStringList XlsxWorkbook::sheetNames() const
{
    QStringList names;
    for (const Sheet &s : m_sheets)
        names << s.name;
    return names;
}

// A style index outside the table is no error: the cell is treated as a plain number.
SheetCellText::Kind XlsxWorkbook::kindOfStyle(int style) const
{
    return style >= 0 && style < m_styleKinds.size() ? m_styleKinds.at(style) : SheetCellText::Kind::Number;
}

std::optional<SheetRows> XlsxWorkbook::readSheet(int index, QString *error)
{
    if (!m_zip || index < 0 || index >= m_sheets.size()) {
        if (error)
            *error = QStringLiteral("工作表不存在。");
        return std::nullopt;
    }
    // Parts are found without regard to case, so one key stands for every spelling.
    return m_read.read(m_sheets.at(index).part.toLower(), error, m_progress, [&](QString *why) {
        SheetRowsBuilder builder(m_limits);
        // The shared strings' cost goes on the builder's account before the first cell does.
        builder.charge(m_stringBytes);
        return readCells(m_sheets.at(index).part, builder, why) ? std::optional(builder.take())
                                                                : std::nullopt;
    });
}

// Walks the rows and cells of one worksheet part, keeping a running position for those that give
// none, turns each cell's value into text by its type and style, and hands it to the builder. XML
// failures surface through sheet.error(), not through the helpers below.
bool XlsxWorkbook::readCells(const QString &part, SheetRowsBuilder &builder, QString *error)
{
    ZipXmlPart sheet(*m_zip, part, m_limits.maxSheetXmlBytes, m_progress);
    if (!sheet.exists()) {
        *error = sheet.error();
        return false;
    }
    using Token = XlsxSheetScanner::Token;
    XlsxSheetScanner xml(sheet);
    // On a start tag: reads past its end tag.
    const auto skipElement = [&xml] {
        // Depth counts nested elements still open, and an end tag met at depth 0 is the element's
        // own. For "<f><x/></f>", entered after f: the start of x makes it 1, its end brings it
        // back to 0, and the end of f returns.
        for (int depth = 0;;) {
            const Token t = xml.next();
            if (t == Token::Start)
                ++depth;
            else if ((t == Token::End && depth-- == 0) || t == Token::Failed || t == Token::Done)
                return;
        }
    };
    // On a start tag: its text up to its end tag, nested elements' included, into `text`.
    const auto readText = [&xml](QString &text) {
        text.resize(0);
        for (int depth = 0;;) {
            const Token t = xml.next();
            if (t == Token::Start)
                ++depth;
            else if ((t == Token::End && depth-- == 0) || t == Token::Failed || t == Token::Done)
                return;
            else if (t == Token::Text)
                xml.appendText(text, ZipXmlPart::MaxText);
        }
    };
    // Starts at -1 so that a first row without a number becomes -1 + 2 = 1, stored as row 0.
    int row = -1;
    int column = -1;
    // The texts of the cell in hand; their room serves the next.
    QString value;
    QString inline_;
    QString piece;
    QString ref;
    QString type;
    QString style;
    for (Token token; (token = xml.next()) != Token::Done && token != Token::Failed;) {
        if (token != Token::Start)
            continue;
        if (xml.isNamed("row")) {
            const QStringView r = xml.attribute("r", ref, true);
            bool ok = true;
            // Read wide, so that a number at the edge of int cannot overflow on the way.
            const qint64 number = r.isEmpty() ? qint64(row) + 2 : r.toLongLong(&ok);
            // Also catches a counted number: an unnumbered row after row 1048576 comes to 1048577
            // and is refused.
            if (!ok || number < 1 || number > kXlsxMaxRows) {
                *error = r.isEmpty() ? QStringLiteral("文件已损坏：行数超出工作表的范围。")
                                     : QStringLiteral("文件已损坏：行号“%1”无效。").arg(r.left(20));
                return false;
            }
            row = int(number - 1);
            // The first cell without a reference then lands in column 0.
            column = -1;
            continue;
        }
        if (!xml.isNamed("c"))
            continue;
        const QStringView cellRef = xml.attribute("r", ref);
        if (cellRef.isEmpty()) {
            // A cell without a reference follows the one before it: after "C5" it takes column 3,
            // which is D.
            ++column;
        } else if (!xlsxCellRef(cellRef, row, column)) {
            *error = QStringLiteral("文件已损坏：单元格位置“%1”无效。").arg(cellRef.left(20).toString());
            return false;
        }
        // The reference path has checked its bounds already. This catches a cell without one that
        // comes before any row or runs past the last column.
        if (row < 0 || column >= kXlsxMaxColumns) {
            *error = QStringLiteral("文件已损坏：单元格位置无效。");
            return false;
        }
        // Has a room of its own because the view is still needed after the cell's children are
        // read.
        const QStringView t = xml.attribute("t", type);
        // A missing style reads as 0, the first entry of the style table.
        const int s = xml.attribute("s", style).toInt();
        inline_.resize(0);
        // `value` may still hold the previous cell's text; this flag tells whether it belongs to
        // the cell in hand.
        bool hasValue = false;
        // Every child is read to its end here, so the next end tag is the cell's own.
        for (;;) {
            token = xml.next();
            if (token == Token::End || token == Token::Failed || token == Token::Done)
                break;
            if (token != Token::Start)
                continue;
            if (xml.isNamed("v")) {
                readText(value);
                hasValue = true;
            } else if (xml.isNamed("is")) {
                // Counts the open wrappers such as the rich text run r. The t and rPh elements are
                // read to their end by the helpers and so never enter the count.
                for (int inner = 0;;) {
                    token = xml.next();
                    if (token == Token::Failed || token == Token::Done ||
                        (token == Token::End && inner-- == 0))
                        break;
                    if (token != Token::Start)
                        continue;
                    if (xml.isNamed("rPh")) {
                        skipElement();
                    } else if (xml.isNamed("t")) {
                        readText(piece);
                        inline_ += piece;
                    } else {
                        ++inner;
                    }
                }
            } else {
                skipElement();
            }
        }
        // A cell cut short by a failure is not stored; the check after the loop reports the error.
        if (!sheet.error().isEmpty())
            break;
        QString text;
        if (t == u"inlineStr") {
            text = xlsxUnescape(inline_);
        } else if (!hasValue) {
            // Nothing is stored for a cell with formatting or a formula but no value.
            continue;
        } else if (t == u"s") {
            bool ok = false;
            const int i = QStringView(value).trimmed().toInt(&ok);
            // An index outside the table gives an empty text, not a failure. The strings were
            // unescaped on loading, so that is not repeated here.
            if (ok && i >= 0 && i < m_strings.size())
                text = m_strings.at(i);
        } else if (t == u"str" || t == u"e") {
            text = xlsxUnescape(value);
        } else if (t == u"b") {
            const QStringView v = QStringView(value).trimmed();
            text = SheetCellText::boolean(v == u"1" || v == u"true");
        } else if (t == u"d") {
            const QString trimmed = value.trimmed();
            const QDateTime when = QDateTime::fromString(trimmed, Qt::ISODate);
            // The style decides how much of the date shows. "2024-03-05T00:00:00" gives
            // "2024-03-05" under a number style but "2024-03-05 00:00:00" under a date and time
            // style, and "2024-03-05T14:30:00" under a time style gives "14:30:00". Text that is
            // no ISO date stays as written.
            const SheetCellText::Kind kind = kindOfStyle(s);
            if (!when.isValid())
                text = trimmed;
            else if (kind == SheetCellText::Kind::Time)
                text = when.time().toString(QStringLiteral("hh:mm:ss"));
            else if (kind == SheetCellText::Kind::Date ||
                     (kind != SheetCellText::Kind::DateTime && when.time() == QTime(0, 0)))
                text = when.date().toString(QStringLiteral("yyyy-MM-dd"));
            else
                text = when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        } else {
            bool ok = false;
            const QStringView trimmed = QStringView(value).trimmed();
            const double v = trimmed.toDouble(&ok);
            // Reached with no type or one not handled above; a value that is no number is kept as
            // its trimmed text.
            text = ok ? SheetCellText::value(v, kindOfStyle(s), m_date1904) : trimmed.toString();
        }
        if (!builder.set(row, column, text)) {
            *error = builder.error();
            return false;
        }
    }
    // Needed after the loop because both Failed and the break out of an unfinished cell arrive
    // here.
    if (!sheet.error().isEmpty()) {
        *error = sheet.error();
        return false;
    }
    return true;
}
