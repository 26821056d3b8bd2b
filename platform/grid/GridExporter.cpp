/*
 * Exports what a grid shows to an xlsx, xls, text, HTML or XML file. exportGrid checks its
 * arguments and picks a writer; the writer gets header, group, data and footer rows one by one
 * from forEachRow. A cell carries the shown text and, for numbers and dates, also a value that the
 * spreadsheet writers can store as such. For data rows the xlsx writer takes a shorter way and
 * reads the table itself. Each writer fills a temporary file and replaces the target at the very
 * end, and a failure comes back as false with an optional message.
 */
#include "platform/grid/GridExporter.h"

#include <cstdio>

#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridModel.h"
#include "platform/xls/XlsWriter.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <QTime>
#include <QUuid>
#include <QXmlStreamWriter>

#include <xlsxwriter.h>

#include <map>

namespace {

// Goes by the stored type, not by the look of the value: the text "12" and a bool are no numbers
// here and go out as text.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isDate(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

// XML 1.0 has no place for most control characters; they are dropped from the texts.
QString xmlSafe(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (c.unicode() >= 0x20 || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            out.append(c);
    return out;
}

// 2 gives "0.00"; zero or a negative count gives "0", without a decimal point.
QString decimalsFormat(int decimals)
{
    return decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("0");
}

// Columns whose cells go out as the text the grid shows, never as numbers.
bool exportsTextOnly(const GridColumn &gc)
{
    return gc.editorKind == GridEditorKind::ImageCombo || gc.editorKind == GridEditorKind::Image ||
           gc.editorKind == GridEditorKind::CheckBox || gc.editorKind == GridEditorKind::ComboBox ||
           gc.editorKind == GridEditorKind::Popup;
}

// The number format a column's numeric cells go out in; empty: none.
QString numberFormatOf(const GridColumn &gc)
{
    // The display format wins over the decimal places, also in a currency column. Without one, a
    // currency column with 2 decimal places gives "0.00", and one with -1 gives no format, so its
    // numbers go out unformatted.
    if (!gc.displayFormat.isEmpty())
        return gc.displayFormat;
    if (gc.editorKind == GridEditorKind::Currency && gc.decimalPlaces >= 0)
        return decimalsFormat(gc.decimalPlaces);
    return QString();
}

// Tells a number format such as "#,##0.00" from a format of fixed words. Stored as a number, a
// value under a format without placeholders would not show its digits.
bool hasPlaceholders(const QString &format)
{
    return format.contains(QLatin1Char('0')) || format.contains(QLatin1Char('#'));
}

// A writer writes next to the target first, so that a failed export leaves the old file.
QString partPath(const QString &path)
{
    // The part file lies in the target's own folder, so that the later rename stays within one
    // file system. The random piece keeps two exports to the same target apart: "/out/a.xlsx"
    // becomes something like "/out/.a.xlsx.1f3c9a2b.part".
    const QFileInfo fi(path);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QLatin1Char('.') +
           QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".part");
}

// Last step of the xls and xlsx writers. The part file must be complete and closed by now; it is
// gone afterwards either way, renamed on success and removed on failure.
bool replaceWith(const QString &part, const QString &path, QString *error)
{
    // rename() replaces the old file in one step: a failure leaves it as it was.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(part);
        if (error)
            *error = QStringLiteral("无法写入文件“%1”").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

// --- Writers ---------------------------------------------------------------------------------

// A value that holds the separator, a quote or a line break is quoted (quotes doubled), so
// that "1,234.50" stays one value; every other value goes out as it is.
QString textValue(const QString &v)
{
    if (!v.contains(QLatin1Char(',')) && !v.contains(QLatin1Char('"')) && !v.contains(QLatin1Char('\n')) &&
        !v.contains(QLatin1Char('\r')))
        return v;
    // Inner quotes are doubled before the outer pair is added; the other way round the outer pair
    // would be doubled as well. A value of say "hi" becomes "say ""hi""".
    QString q = v;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Writes comma-separated UTF-8 lines from the shown texts. A group row has a single cell and so
// makes a line with one value, while the other rows have one value per exported column.
bool writeText(DataGrid *grid, const QString &path, const GridExporter::Options &options, QString *error)
{
    // QSaveFile writes to a temporary file and puts it in the target's place on commit. Leaving
    // the function before that drops the new content and keeps the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray buf;
    buf.append("\xEF\xBB\xBF"); // UTF-8 mark, so that spreadsheets read the Chinese texts
    GridExporter::forEachRow(grid, options, [&](const GridExporter::Row &row) {
        QStringList values;
        values.reserve(int(row.cells.size()));
        for (const GridExporter::Cell &c : row.cells)
            values << textValue(c.text);
        buf.append(values.join(QLatin1Char(',')).toUtf8());
        buf.append("\r\n");
        // Whole rows are gathered and written once they pass 1 MiB, which bounds the memory a
        // large grid needs and avoids a write per row.
        if (buf.size() > (1 << 20)) {
            file.write(buf);
            buf.clear();
        }
    });
    file.write(buf);
    // The results of the earlier writes need no check of their own: commit fails when one of them
    // has failed, for instance on a full disk.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool writeHtml(DataGrid *grid, const QString &path, const GridExporter::Options &options, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Counted ahead of the rows, because a group row has one cell that must span the whole table.
    const int columns = int(GridExporter::exportedColumns(grid).size());
    QString out;
    out += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
           xmlSafe(options.title).toHtmlEscaped() +
           QStringLiteral("</title>\n<style>table{border-collapse:collapse}td,th{border:1px solid #999;"
                          "padding:2px 4px}th{background:#eee}.n{text-align:right}.g{font-weight:bold}"
                          ".f{font-weight:bold}</style>\n</head>\n<body>\n<table>\n");
    auto flush = [&] {
        file.write(out.toUtf8());
        out.clear();
    };
    GridExporter::forEachRow(grid, options, [&](const GridExporter::Row &row) {
        switch (row.kind) {
        case GridExporter::RowKind::Header:
            out += QStringLiteral("<tr>");
            for (const GridExporter::Cell &c : row.cells)
                out += QStringLiteral("<th>") + xmlSafe(c.text).toHtmlEscaped() + QStringLiteral("</th>");
            out += QStringLiteral("</tr>\n");
            break;
        case GridExporter::RowKind::Group:
            out += QStringLiteral("<tr class=\"g\"><td colspan=\"%1\">").arg(columns) +
                   xmlSafe(row.cells.empty() ? QString() : row.cells.front().text).toHtmlEscaped() +
                   QStringLiteral("</td></tr>\n");
            break;
        // Data, group footer and footer rows share this branch, as they all have one cell per
        // column; the two footer kinds differ by the bold row class.
        default: {
            out += row.kind == GridExporter::RowKind::Data ? QStringLiteral("<tr>")
                                                           : QStringLiteral("<tr class=\"f\">");
            for (const GridExporter::Cell &c : row.cells) {
                // The value decides the right alignment and nothing else; what is written is the
                // shown text. Cells of text-only columns carry no value and stay left-aligned even
                // when the table stores a number.
                out += isNumber(c.value) ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>");
                out += xmlSafe(c.text).toHtmlEscaped() + QStringLiteral("</td>");
            }
            out += QStringLiteral("</tr>\n");
        }
        }
        if (out.size() > (1 << 19))
            flush();
    });
    // Added after the last row, so this flush writes both the closing tags and the rows still
    // waiting below the size limit.
    out += QStringLiteral("</table>\n</body>\n</html>\n");
    flush();
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool writeXml(DataGrid *grid, const QString &path, const GridExporter::Options &options, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("grid"));
    if (!options.title.isEmpty())
        xml.writeAttribute(QStringLiteral("name"), xmlSafe(options.title));
    const std::vector<int> cols = GridExporter::exportedColumns(grid);
    // The field names in the order of the exported columns, so that cell i of a row belongs to
    // fields[i]. Captions can repeat or be empty, hence the fields name the cells.
    std::vector<QString> fields;
    for (int c : cols)
        fields.push_back(grid->gridColumn(c).fieldName);
    auto writeCells = [&](const GridExporter::Row &row) {
        for (size_t i = 0; i < row.cells.size(); ++i) {
            xml.writeStartElement(QStringLiteral("cell"));
            // Attributes must follow the start of their element directly; once characters are
            // written, the stream writer no longer accepts them.
            if (i < fields.size())
                xml.writeAttribute(QStringLiteral("field"), xmlSafe(fields[i]));
            xml.writeCharacters(xmlSafe(row.cells[i].text));
            xml.writeEndElement();
        }
    };
    GridExporter::forEachRow(grid, options, [&](const GridExporter::Row &row) {
        switch (row.kind) {
        case GridExporter::RowKind::Header:
            xml.writeStartElement(QStringLiteral("columns"));
            for (size_t i = 0; i < row.cells.size(); ++i) {
                xml.writeStartElement(QStringLiteral("column"));
                xml.writeAttribute(QStringLiteral("field"), xmlSafe(fields[i]));
                xml.writeCharacters(xmlSafe(row.cells[i].text));
                xml.writeEndElement();
            }
            xml.writeEndElement();
            break;
        case GridExporter::RowKind::Group:
            // Groups are not nested in the output: a group element stands before its rows as their
            // sibling, and its level, 0 for the outermost, tells the depth.
            xml.writeStartElement(QStringLiteral("group"));
            xml.writeAttribute(QStringLiteral("level"), QString::number(row.level));
            xml.writeCharacters(xmlSafe(row.cells.empty() ? QString() : row.cells.front().text));
            xml.writeEndElement();
            break;
        case GridExporter::RowKind::Data:
            xml.writeStartElement(QStringLiteral("row"));
            writeCells(row);
            xml.writeEndElement();
            break;
        case GridExporter::RowKind::GroupFooter:
            xml.writeStartElement(QStringLiteral("groupfooter"));
            writeCells(row);
            xml.writeEndElement();
            break;
        case GridExporter::RowKind::Footer:
            xml.writeStartElement(QStringLiteral("footer"));
            writeCells(row);
            xml.writeEndElement();
            break;
        }
    });
    xml.writeEndElement();
    xml.writeEndDocument();
    // The order matters: with an error in the stream writer commit is not reached, so the
    // incomplete document does not replace the old file.
    if (xml.hasError() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool writeXls(DataGrid *grid, const QString &path, const GridExporter::Options &options, QString *error)
{
    XlsWriter xls;
    const std::vector<int> widths = GridExporter::columnWidths(grid);
    // Checked before the rows are walked, since no choice of rows could make the columns fit.
    if (int(widths.size()) > XlsWriter::kMaxColumns) {
        if (error)
            *error = QStringLiteral("Excel2003 文件最多只能保存 %1 列，请选择 Excel2007 文件格式")
                         .arg(XlsWriter::kMaxColumns);
        return false;
    }
    // A grid width of 100 pixels becomes about 14.3; the lower bound of 2 keeps very narrow
    // columns visible, as a width of 10 would give 1.4.
    for (size_t c = 0; c < widths.size(); ++c)
        xls.setColumnWidth(int(c), std::max(2.0, widths[c] / 7.0));
    int r = 0;
    bool tooMany = false;
    GridExporter::forEachRow(grid, options, [&](const GridExporter::Row &row) {
        // The sink has no way to stop forEachRow, so the rows past the limit are passed over here
        // and the export is refused afterwards. Exactly kMaxRows rows still fit; the next one sets
        // tooMany. Header, group and footer rows count too.
        if (r >= XlsWriter::kMaxRows) {
            tooMany = true;
            return;
        }
        const bool bold = row.kind != GridExporter::RowKind::Data;
        for (size_t c = 0; c < row.cells.size(); ++c) {
            const GridExporter::Cell &cell = row.cells[c];
            // Numbers go out as numbers without their format. Dates are not singled out here and
            // go out as the text the grid shows.
            if (isNumber(cell.value))
                xls.writeNumber(r, int(c), cell.value.toDouble(), bold);
            else if (!cell.text.isEmpty() || bold)
                xls.writeText(r, int(c), cell.text, bold);
        }
        ++r;
    });
    if (tooMany) {
        if (error)
            *error = QStringLiteral("Excel2003 文件最多只能保存 %1 行，请选择 Excel2007 文件格式")
                         .arg(XlsWriter::kMaxRows);
        return false;
    }
    const QString part = partPath(path);
    QString why;
    // The rows have been gathered in xls up to here; the part file is made by save, and a failed
    // save may leave a piece of it behind.
    if (!xls.save(part, &why)) {
        QFile::remove(part);
        if (error)
            *error = why;
        return false;
    }
    return replaceWith(part, path, error);
}

// Owns the library's workbook with its one sheet and hands out the cell formats. Check ok() before
// using the sheet, and call close() once at the end to learn whether the file was written. The
// sheet and the formats belong to the workbook and are gone after that.
class XlsxBook
{
public:
    explicit XlsxBook(const QString &path) : m_path(QFile::encodeName(path))
    {
        lxw_workbook_options opts{};
        opts.constant_memory = LXW_TRUE; // rows go straight to disk: large grids stay small
        m_book = workbook_new_opt(m_path.constData(), &opts);
        if (m_book)
            m_sheet = workbook_add_worksheet(m_book, "Sheet1");
    }
    ~XlsxBook()
    {
        if (m_book)
            workbook_close(m_book); // a failed export; the part file is removed afterwards
    }
    bool ok() const { return m_book && m_sheet; }
    lxw_worksheet *sheet() const { return m_sheet; }

    // Gives the same format object for the same number format and weight, so that a column of many
    // rows does not add a format per cell. The weight is part of the key: "0.00|" is plain and
    // "0.00|b" bold.
    lxw_format *format(const QString &numFormat, bool bold)
    {
        const QString key = numFormat + (bold ? QStringLiteral("|b") : QStringLiteral("|"));
        auto it = m_formats.find(key);
        if (it != m_formats.end())
            return it->second;
        // Neither number format nor bold needs a format at all; nullptr tells the library to use
        // the default, and it is remembered like any other result.
        lxw_format *f = nullptr;
        if (!numFormat.isEmpty() || bold) {
            f = workbook_add_format(m_book);
            if (!numFormat.isEmpty())
                format_set_num_format(f, numFormat.toUtf8().constData());
            if (bold)
                format_set_bold(f);
        }
        m_formats.emplace(key, f);
        return f;
    }

    lxw_error close()
    {
        // The pointer is cleared first because workbook_close frees the workbook even when it
        // fails; the destructor would otherwise close it a second time.
        lxw_workbook *b = m_book;
        m_book = nullptr;
        return workbook_close(b);
    }

private:
    QByteArray m_path;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    std::map<QString, lxw_format *> m_formats;
};

// Writes the rows into the sheet. Header, group and footer rows come as cells; data rows
// are read straight from the grid's table with what was worked out once per column, so
// that a large grid costs little more than the library's own writing.
class XlsxRowWriter
{
public:
    XlsxRowWriter(XlsxBook &book, DataGrid *grid) : m_book(book), m_model(grid->gridModel())
    {
        // Taken in export order, so that m_columns[c] and cell c of the header row stand in the
        // same sheet column. The column settings must not change until the last row is written.
        for (int c : GridExporter::exportedColumns(grid)) {
            const GridColumn &gc = m_model->column(c);
            m_columns.push_back({c, m_model->tableColumn(c), exportsTextOnly(gc),
                                 gc.editorKind != GridEditorKind::ProgressBar, numberFormatOf(gc)});
        }
    }
    lxw_error failure() const { return m_failure; }

    // Takes the rows that come as cells. It shares the row counter with writeDataRow, so the two
    // can be mixed freely as long as rows arrive from top to bottom: with constant memory the
    // library cannot go back to an earlier row.
    void writeRow(const GridExporter::Row &row)
    {
        // After the first failure further rows are ignored, since forEachRow runs on to the end.
        // The error kept is therefore the first one.
        if (m_failure != LXW_NO_ERROR)
            return;
        const bool bold = row.kind != GridExporter::RowKind::Data;
        for (size_t c = 0; c < row.cells.size() && m_failure == LXW_NO_ERROR; ++c) {
            const GridExporter::Cell &cell = row.cells[c];
            const lxw_col_t col = lxw_col_t(c);
            if (isNumber(cell.value))
                m_failure = worksheet_write_number(m_book.sheet(), m_row, col, cell.value.toDouble(),
                                                   m_book.format(cell.numFormat, bold));
            else if (isDate(cell.value))
                writeDate(col, cell.value, bold);
            else
                writeText(col, cell.text, m_book.format({}, bold));
        }
        nextRow();
    }

    // The cells forEachRow would make for the row, written without making them.
    void writeDataRow(int displayRow)
    {
        if (m_failure != LXW_NO_ERROR)
            return;
        // Reads the table directly instead of through the model's cells, so it needs a table that
        // is set and not being filled; writeXlsx sees to that before it passes this method on.
        const MemTable *table = m_model->table();
        const int tr = m_model->tableRow(displayRow);
        for (size_t c = 0; c < m_columns.size() && m_failure == LXW_NO_ERROR; ++c) {
            Column &column = m_columns[c];
            if (column.tableColumn < 0 || tr < 0)
                continue; // the grid shows nothing there
            const lxw_col_t col = lxw_col_t(c);
            const QVariant v = table->value(tr, column.tableColumn);
            // Tested ahead of the number check: an image combo column may store 3 and show a
            // description, and the description is what has to go out.
            if (column.textOnly) {
                writeText(col, m_model->valueText(column.gridColumn, v), nullptr);
            } else if (isNumber(v)) {
                // The format is looked up at the first number of the column and then reused. The
                // separate flag is needed because nullptr is a valid result, meaning no format.
                if (!column.numberFormatKnown) {
                    column.numberFormat = m_book.format(column.numFormat, false);
                    column.numberFormatKnown = true;
                }
                m_failure =
                    worksheet_write_number(m_book.sheet(), m_row, col, v.toDouble(), column.numberFormat);
            } else if (isDate(v)) {
                writeDate(col, v, false);
            } else if (v.typeId() == QMetaType::QString && column.textAsStored) {
                // The string is read in place inside the variant, which saves a formatting call
                // and a copy per cell.
                writeText(col, *static_cast<const QString *>(v.constData()),
                          nullptr); // what the grid shows of a text
            } else {
                writeText(col, m_model->valueText(column.gridColumn, v), nullptr);
            }
        }
        nextRow();
    }

private:
    struct Column
    {
        int gridColumn;
        int tableColumn; // -1: no table field
        bool textOnly;
        bool textAsStored; // a text value shows as it is
        QString numFormat;
        lxw_format *numberFormat = nullptr;
        bool numberFormatKnown = false;
    };

    void writeDate(lxw_col_t col, const QVariant &value, bool bold)
    {
        // A plain date makes no local date-time: that would read the time zone per cell.
        const bool plainDate = value.typeId() == QMetaType::QDate;
        const QDateTime dt = plainDate ? QDateTime() : value.toDateTime();
        const QDate date = plainDate ? value.toDate() : dt.date();
        const QTime time = plainDate ? QTime(0, 0) : dt.time();
        // A date-time at midnight counts as a plain date: 2024-03-05 00:00:00 shows as 2024-03-05,
        // while 14:30:00 on that day keeps its time.
        const bool withTime = !plainDate && time != QTime(0, 0);
        // Milliseconds go into the fraction of the seconds: 5 s and 250 ms become 5.25.
        lxw_datetime d{date.year(), date.month(),  date.day(),
                       time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
        // The bool picks the plain or the bold slot. An empty slot means not made yet, which works
        // here because a date format has a number format and so does not come back as nullptr.
        lxw_format *&format = withTime ? m_dateTimeFormat[bold] : m_dateFormat[bold];
        if (!format)
            format = m_book.format(
                withTime ? QStringLiteral("yyyy-mm-dd hh:mm:ss") : QStringLiteral("yyyy-mm-dd"), bold);
        m_failure = worksheet_write_datetime(m_book.sheet(), m_row, col, &d, format);
    }

    void writeText(lxw_col_t col, const QString &text, lxw_format *format)
    {
        // An empty text leaves the cell out of the sheet altogether.
        if (text.isEmpty())
            return;
        // A cell holds at most 32767 characters. The library refuses a longer text with an error,
        // which would end the whole export, so the text is cut instead.
        const QStringView cut = QStringView(text).left(32767);
        if (encodeUtf8(cut)) {
            m_failure = worksheet_write_string(m_book.sheet(), m_row, col, m_utf8.data(), format);
            return;
        }
        // The slower way for texts with surrogates, such as emoji: toUtf8 joins each pair into one
        // four-byte character. The array has to live until the library has taken the string.
        const QByteArray utf8 = cut.toUtf8();
        m_failure = worksheet_write_string(m_book.sheet(), m_row, col, utf8.constData(), format);
    }

    // Into one buffer reused for every cell; false on a surrogate, which toUtf8() handles.
    bool encodeUtf8(QStringView text)
    {
        // Up to U+FFFF a UTF-16 unit takes at most three bytes in UTF-8, and one more byte is for
        // the closing zero, so the loop below needs no bounds check.
        m_utf8.resize(size_t(text.size()) * 3 + 1);
        char *out = m_utf8.data();
        for (const QChar ch : text) {
            const char16_t u = ch.unicode();
            // One, two or three bytes by the size of the unit: "A" stays 41, and U+4E2D becomes E4
            // B8 AD.
            if (u < 0x80) {
                *out++ = char(u);
            } else if (u < 0x800) {
                *out++ = char(0xC0 | (u >> 6));
                *out++ = char(0x80 | (u & 0x3F));
            } else if (QChar::isSurrogate(u)) {
                // The buffer holds a half-finished text without its closing zero now; the caller
                // must not use it after false.
                return false;
            } else {
                *out++ = char(0xE0 | (u >> 12));
                *out++ = char(0x80 | ((u >> 6) & 0x3F));
                *out++ = char(0x80 | (u & 0x3F));
            }
        }
        *out = '\0';
        return true;
    }

    void nextRow()
    {
        // Counts the row even when nothing was written for it, so an empty data row stays an empty
        // line in the sheet.
        ++m_row;
        // Rows count from 0, so m_row equals LXW_ROW_MAX when the sheet is exactly full, which is
        // still fine. One row more is an error, also when it has no cells the library could have
        // refused.
        if (m_row > LXW_ROW_MAX && m_failure == LXW_NO_ERROR)
            m_failure = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
    }

    // Held by reference: the book must outlive the writer, and nothing may be written after its
    // close().
    XlsxBook &m_book;
    GridModel *m_model;
    std::vector<Column> m_columns;
    // The sheet row the next call fills. It runs apart from the display rows, as the header takes
    // row 0 and unticked rows may be skipped.
    lxw_row_t m_row = 0;
    lxw_error m_failure = LXW_NO_ERROR;
    lxw_format *m_dateFormat[2] = {nullptr, nullptr}; // plain, bold
    lxw_format *m_dateTimeFormat[2] = {nullptr, nullptr};
    std::vector<char> m_utf8;
};

bool writeXlsx(DataGrid *grid, const QString &path, const GridExporter::Options &options, QString *error)
{
    const QString part = partPath(path);
    lxw_error failure = LXW_NO_ERROR;
    {
        // The inner block ends the life of the book before the part file is removed or renamed, so
        // that no handle is open on it by then.
        XlsxBook book(part);
        if (!book.ok()) {
            if (error)
                *error = QStringLiteral("无法创建文件“%1”").arg(QDir::toNativeSeparators(path));
            // The library makes the file itself on closing, so there is usually nothing here to
            // remove; removing a missing file does no harm.
            QFile::remove(part);
            return false;
        }
        const std::vector<int> widths = GridExporter::columnWidths(grid);
        for (size_t c = 0; c < widths.size(); ++c)
            worksheet_set_column(book.sheet(), lxw_col_t(c), lxw_col_t(c), std::max(2.0, widths[c] / 7.0),
                                 nullptr);
        XlsxRowWriter rows(book, grid);
        const auto sink = [&](const GridExporter::Row &row) { rows.writeRow(row); };
        if (grid->gridModel()->isFrozen() || !grid->gridModel()->table())
            GridExporter::forEachRow(grid, options, sink); // nothing to read: the cells say so
        else
            GridExporter::forEachRow(grid, options, sink,
                                     [&](int displayRow) { rows.writeDataRow(displayRow); });
        failure = rows.failure();
        // Closing is what assembles the xlsx file, so it can fail although each row went well. An
        // error from the rows comes first, as it is the earlier cause.
        const lxw_error closed = book.close();
        if (failure == LXW_NO_ERROR)
            failure = closed;
    }
    if (failure != LXW_NO_ERROR) {
        QFile::remove(part);
        // The part file's name would mean nothing to the operator, so the message names the
        // target; other errors use the library's own text.
        if (error)
            *error = failure == LXW_ERROR_CREATING_XLSX_FILE
                         ? QStringLiteral("无法写入文件“%1”").arg(QDir::toNativeSeparators(path))
                         : QString::fromUtf8(lxw_strerror(failure));
        return false;
    }
    return replaceWith(part, path, error);
}

} // namespace

QString GridExporter::extension(GridExportFormat format)
{
    switch (format) {
    case GridExportFormat::Xlsx:
        return QStringLiteral("xlsx");
    case GridExportFormat::Xls:
        return QStringLiteral("xls");
    case GridExportFormat::Text:
        return QStringLiteral("txt");
    case GridExportFormat::Html:
        return QStringLiteral("html");
    case GridExportFormat::Xml:
        return QStringLiteral("xml");
    }
    return QString();
}

// Takes a 1-based index, as file dialogs count their filters, and uses it as the enum value
// itself, so the filter entries must follow the numbering of GridExportFormat. Outside 1 to 5 it
// returns false and leaves format untouched.
bool GridExporter::formatFromIndex(int filterIndex, GridExportFormat &format)
{
    if (filterIndex < 1 || filterIndex > 5)
        return false;
    format = GridExportFormat(filterIndex);
    return true;
}

// The one place that decides which columns go out and in what order; headers, cells, widths and
// field names all rely on it to line up. Without a grid the list is empty.
std::vector<int> GridExporter::exportedColumns(const DataGrid *grid)
{
    return grid ? grid->visibleColumnsInOrder() : std::vector<int>();
}

std::vector<int> GridExporter::columnWidths(const DataGrid *grid)
{
    std::vector<int> widths;
    // A column whose present width is 0 falls back to its design width. The null check in
    // exportedColumns covers this loop too, as an empty list does not enter it.
    for (int c : exportedColumns(grid))
        widths.push_back(grid->columnWidth(c) > 0 ? grid->columnWidth(c) : grid->gridColumn(c).width);
    return widths;
}

void GridExporter::forEachRow(DataGrid *grid, const Options &options,
                              const std::function<void(const Row &)> &sink)
{
    // An empty dataRow makes the full version build cells for data rows and pass them to the sink
    // like the others.
    forEachRow(grid, options, sink, {});
}

// Walks the grid from top to bottom and passes each row to the sink. With dataRow set, data rows
// go there by display row instead and no cells are built for them. One Row object is reused for
// the header and the data rows, so a sink must copy what it wants to keep.
void GridExporter::forEachRow(DataGrid *grid, const Options &options,
                              const std::function<void(const Row &)> &sink,
                              const std::function<void(int displayRow)> &dataRow)
{
    if (!grid)
        return;
    GridModel *model = grid->gridModel();
    // Rows inside collapsed groups have no display row and would be missing from the file. This
    // must come before rowCount is read below.
    if (model->isGrouped())
        grid->expandAllGroups();
    const std::vector<int> cols = exportedColumns(grid);
    const int tableCols = int(cols.size());

    Row row;
    row.kind = RowKind::Header;
    row.cells.resize(size_t(tableCols));
    for (int i = 0; i < tableCols; ++i)
        row.cells[size_t(i)] = Cell{model->column(cols[size_t(i)]).caption, {}, {}};
    sink(row);

    auto cellOf = [&](int displayRow, int c) {
        Cell cell;
        cell.text = model->cellText(displayRow, c);
        const GridColumn &gc = model->column(c);
        // Returning before the value is set keeps such a cell text in each writer, whatever the
        // table stores.
        if (exportsTextOnly(gc))
            return cell;
        const QVariant v = model->index(displayRow, c).data(GridModel::RawValueRole);
        if (isNumber(v)) {
            // Every number type becomes a double here, so a writer finds either a double, a date
            // or no value at all.
            cell.value = v.toDouble();
            cell.numFormat = numberFormatOf(gc);
        } else if (isDate(v)) {
            cell.value = v;
        }
        return cell;
    };
    // Builds the cells of a group footer or the grid footer. The two differ in where text and
    // value come from, so the caller passes both as functions: textOf takes a grid column, valueOf
    // the position of a summary in items.
    auto footerCells = [&](auto textOf, const QVector<GridSummaryItem> &items, auto valueOf) {
        Row f;
        f.cells.resize(size_t(tableCols));
        for (int i = 0; i < tableCols; ++i) {
            const int c = cols[size_t(i)];
            Cell cell;
            cell.text = textOf(c);
            // One numeric summary on the column goes out as a number in its format.
            int found = -1, count = 0;
            for (int k = 0; k < items.size(); ++k)
                if (items[k].fieldName == model->column(c).fieldName &&
                    items[k].position == SummaryPosition::Footer && items[k].kind != SummaryKind::None) {
                    found = k;
                    ++count;
                }
            // With two summaries on a column the cell shows both in one text, which no single
            // number can stand for, so it stays text. One sum of 1234.5 with the format "0.00"
            // goes out as the number 1234.5 in that format.
            if (count == 1 && hasPlaceholders(items[found].format)) {
                const QVariant v = valueOf(found);
                if (isNumber(v)) {
                    cell.value = v.toDouble();
                    cell.numFormat = items[found].format;
                }
            } else if (count == 1 && items[found].format.isEmpty()) {
                const QVariant v = valueOf(found);
                if (isNumber(v))
                    cell.value = v.toDouble();
            }
            f.cells[size_t(i)] = cell;
        }
        return f;
    };

    const bool checkedOnly = options.checkedRowsOnly;
    const int rows = model->rowCount();
    // With ticked rows only, a group row goes out only above a ticked row of its own.
    std::vector<std::pair<int, int>> pendingGroups; // (display row, level)
    for (int r = 0; r < rows; ++r) {
        switch (model->rowType(r)) {
        case GridModel::RowType::Data: {
            if (checkedOnly && !model->isRowChecked(model->tableRow(r)))
                continue;
            // The waiting group rows go out from the outermost inwards just ahead of their first
            // ticked row; clearing the list keeps them from being repeated above the next one.
            for (const auto &[gr, level] : pendingGroups) {
                Row g;
                g.kind = RowKind::Group;
                g.level = level;
                g.cells.push_back(Cell{model->groupText(gr), {}, {}});
                sink(g);
            }
            pendingGroups.clear();
            if (dataRow) {
                dataRow(r);
                break;
            }
            row.kind = RowKind::Data;
            for (int i = 0; i < tableCols; ++i)
                row.cells[size_t(i)] = cellOf(r, cols[size_t(i)]);
            sink(row);
            break;
        }
        case GridModel::RowType::Group: {
            const int level = model->groupLevel(r);
            // A new group ends the waiting ones of its own level and deeper. With A (0) and A1 (1)
            // waiting, a group A2 (1) drops A1, which had no ticked row, and keeps A. If A has
            // already gone out, A2 waits alone.
            while (!pendingGroups.empty() && pendingGroups.back().second >= level)
                pendingGroups.pop_back();
            pendingGroups.emplace_back(r, level);
            // Without the tick filter a group row goes out at once, also when no data row follows,
            // and nothing is left waiting.
            if (!checkedOnly) {
                Row g;
                g.kind = RowKind::Group;
                g.level = level;
                g.cells.push_back(Cell{model->groupText(r), {}, {}});
                sink(g);
                pendingGroups.clear();
            }
            break;
        }
        case GridModel::RowType::GroupFooter: {
            // Group footers, like the grid footer below, are left out when only ticked rows are
            // exported.
            if (checkedOnly)
                continue;
            Row f = footerCells([&](int c) { return model->groupFooterText(r, c); }, model->groupSummaries(),
                                [&](int k) { return model->groupSummaryValue(r, k); });
            f.kind = RowKind::GroupFooter;
            sink(f);
            break;
        }
        }
    }
    // The footer goes out when the grid shows it and it has something to sum up; a visible footer
    // without summaries makes no row.
    if (!checkedOnly && grid->isFooterVisible() && !model->footerSummaries().isEmpty()) {
        Row f = footerCells([&](int c) { return model->footerText(c); }, model->footerSummaries(),
                            [&](int k) { return model->footerValue(k); });
        f.kind = RowKind::Footer;
        sink(f);
    }
}

// Entry point of the export. The checks run before a writer is chosen, so a missing grid, a blank
// path or a missing folder leaves the disk untouched. error may be null; on success it is not
// written by the checks here.
bool GridExporter::exportGrid(DataGrid *grid, const QString &path, GridExportFormat format,
                              const Options &options, QString *error)
{
    if (!grid) {
        if (error)
            *error = QStringLiteral("没有可导出的表格");
        return false;
    }
    if (path.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("文件名为空");
        return false;
    }
    // The folder must exist already, since no writer creates one. A bare file name is resolved
    // against the current directory first.
    const QFileInfo dir(QFileInfo(path).absolutePath());
    if (!dir.isDir()) {
        if (error)
            *error = QStringLiteral("文件夹“%1”不存在").arg(QDir::toNativeSeparators(dir.filePath()));
        return false;
    }
    switch (format) {
    case GridExportFormat::Xlsx:
        return writeXlsx(grid, path, options, error);
    case GridExportFormat::Xls:
        return writeXls(grid, path, options, error);
    case GridExportFormat::Text:
        return writeText(grid, path, options, error);
    case GridExportFormat::Html:
        return writeHtml(grid, path, options, error);
    case GridExportFormat::Xml:
        return writeXml(grid, path, options, error);
    }
    // Reached by a format value outside the enum, for instance one cast from a stored number.
    if (error)
        *error = QStringLiteral("未知的文件格式");
    return false;
}
