/*
 * Exports a prepared report to one .xlsx sheet through libxlsxwriter. SpreadsheetLayout gives the
 * grid; column widths are set once, then each page adds its row heights, its text cells with
 * cached formats, and its pictures drawn by PageRenderer. The workbook is built in a temporary
 * folder and copied to the target only after it has closed without an error, so a failure before
 * that leaves an existing target file as it was.
 */
#include "platform/report/XlsxExportFilter.h"

#include "platform/report/PageRenderer.h"
#include "platform/report/SpreadsheetLayout.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cmath>
#include <vector>

namespace {

// Packs the colour as 0xRRGGBB, so red 255, green 128, blue 0 gives 0xFF8000. Alpha is dropped;
// callers that care about transparency have to test it themselves.
lxw_color_t rgbOf(const QColor &c)
{
    return lxw_color_t((c.red() << 16) | (c.green() << 8) | c.blue());
}

// Dash, dot and double lines ignore the width once it is above zero. Other styles choose by width:
// 1 is thin, 1.5 medium and 2.5 thick.
uint8_t borderOf(double width, ReportFrame::Style style)
{
    if (width <= 0)
        return LXW_BORDER_NONE;
    if (style == ReportFrame::Style::Dash)
        return LXW_BORDER_DASHED;
    if (style == ReportFrame::Style::Dot)
        return LXW_BORDER_DOTTED;
    if (style == ReportFrame::Style::Double)
        return LXW_BORDER_DOUBLE;
    return width >= 2.5 ? LXW_BORDER_THICK : width >= 1.5 ? LXW_BORDER_MEDIUM : LXW_BORDER_THIN;
}

} // namespace

ReportExportResult XlsxExportFilter::exportReport(const PreparedReport &report, const QString &fileName)
{
    if (report.isEmpty())
        return ReportExportResult::failed(QStringLiteral("no pages to export"));
    if (const QString why = ensureFolder(fileName); !why.isEmpty())
        return ReportExportResult::failed(why);

    const SpreadsheetLayout layout(report);

    // libxlsxwriter takes a path in the local 8-bit encoding; write to a plain temporary
    // name and move the file into place.
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return ReportExportResult::failed(QStringLiteral("no temporary folder"));
    const QByteArray tmpName = QFile::encodeName(tmp.filePath(QStringLiteral("export.xlsx")));
    lxw_workbook_options options{};
    // In constant-memory mode the library writes a row out as soon as a later one is begun. The
    // cells here come in drawing order, which may go back to an earlier row, so the whole sheet
    // stays in memory.
    options.constant_memory = LXW_FALSE;
    // A named array, because options holds only a pointer to its bytes.
    const QByteArray tmpDir = QFile::encodeName(tmp.path());
    options.tmpdir = const_cast<char *>(tmpDir.constData());
    lxw_workbook *wb = workbook_new_opt(tmpName.constData(), &options);
    if (!wb)
        return ReportExportResult::failed(QStringLiteral("cannot create the workbook"));
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    if (!gridLines)
        worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);

    // Widths go in as whole pixels, 63.6 as 64, and never below 1, since a width of 0 would hide
    // the column.
    for (int c = 0; c < layout.columnCount(); ++c)
        worksheet_set_column_pixels(ws, lxw_col_t(c), lxw_col_t(c),
                                    uint32_t(qMax(1.0, std::round(layout.columnWidth(c)))), nullptr);

    // Boxes with equal keys share one workbook format, which keeps the style table small. The
    // workbook owns the formats and frees them when it is closed, so the hash holds plain
    // pointers.
    QHash<QString, lxw_format *> formats;
    const auto formatFor = [&](const MemoCommand &m) {
        const QString key = QStringLiteral("%1|%2|%3%4%5|%6|%7|%8|%9|%10,%11,%12,%13|%14|%15")
                                .arg(m.font.family())
                                .arg(m.font.pixelSize())
                                .arg(m.font.bold())
                                .arg(m.font.italic())
                                .arg(m.font.underline())
                                .arg(m.color.name())
                                .arg(m.background.isValid() ? m.background.name() : QString())
                                .arg(m.hAlign)
                                .arg(m.vAlign)
                                .arg(m.frame.width[0])
                                .arg(m.frame.width[1])
                                .arg(m.frame.width[2])
                                .arg(m.frame.width[3])
                                .arg(m.frame.color.name())
                                .arg(m.wordWrap);
        auto it = formats.find(key);
        if (it != formats.end())
            return *it;
        lxw_format *f = workbook_add_format(wb);
        const QByteArray family = m.font.family().toUtf8();
        format_set_font_name(f, family.constData());
        // Rounded to half points: 13 px are 9.75 points and become 10.
        format_set_font_size(f, std::round(m.font.pixelSize() * 0.75 * 2) / 2); // pixels → points
        if (m.font.bold())
            format_set_bold(f);
        if (m.font.italic())
            format_set_italic(f);
        if (m.font.underline())
            format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (m.color.isValid())
            format_set_font_color(f, rgbOf(m.color));
        // A fully transparent background leaves the cell unfilled; without the alpha test it would
        // be painted in its bare RGB colour.
        if (m.background.isValid() && m.background.alpha() > 0) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, rgbOf(m.background));
        }
        // Any value other than 1 or 2 falls back to left here, and to top in the vertical
        // alignment below.
        format_set_align(f, m.hAlign == 1   ? LXW_ALIGN_CENTER
                            : m.hAlign == 2 ? LXW_ALIGN_RIGHT
                                            : LXW_ALIGN_LEFT);
        format_set_align(f, m.vAlign == 1   ? LXW_ALIGN_VERTICAL_CENTER
                            : m.vAlign == 2 ? LXW_ALIGN_VERTICAL_BOTTOM
                                            : LXW_ALIGN_VERTICAL_TOP);
        if (m.wordWrap)
            format_set_text_wrap(f);
        const lxw_color_t frameColor = rgbOf(m.frame.color);
        format_set_left(f, borderOf(m.frame.width[ReportFrame::Left], m.frame.style));
        format_set_top(f, borderOf(m.frame.width[ReportFrame::Top], m.frame.style));
        format_set_right(f, borderOf(m.frame.width[ReportFrame::Right], m.frame.style));
        format_set_bottom(f, borderOf(m.frame.width[ReportFrame::Bottom], m.frame.style));
        if (m.frame.any())
            format_set_border_color(f, frameColor);
        formats.insert(key, f);
        return f;
    };

    std::vector<QByteArray> pictures; // alive until the workbook is closed
    std::vector<lxw_row_t> breaks;
    lxw_error err = LXW_NO_ERROR;
    // A failed text cell breaks out of its page's cells, and the err test in this loop then keeps
    // further pages from starting.
    for (int p = 0; p < layout.pageCount() && err == LXW_NO_ERROR; ++p) {
        const int rowBase = layout.firstRow(p);
        if (p > 0 && pageBreaks)
            breaks.push_back(lxw_row_t(rowBase));
        for (int r = 0; r < layout.rowCount(p); ++r)
            worksheet_set_row_pixels(ws, lxw_row_t(rowBase + r),
                                     uint32_t(qMax(1.0, std::round(layout.rowHeight(p, r)))), nullptr);
        for (const SpreadsheetLayout::Cell &cell : layout.cells(p)) {
            if (cell.isText()) {
                // Rich text has no memo to take a format from, so it goes in as plain text with
                // the default format.
                lxw_format *f = cell.memo ? formatFor(*cell.memo) : nullptr;
                const QByteArray text = cell.text().toUtf8();
                // The library refuses to merge a range of a single cell, so a box that covers just
                // one is written directly.
                if (!cell.isMerged())
                    err = worksheet_write_string(ws, lxw_row_t(cell.firstRow), lxw_col_t(cell.firstCol),
                                                 text.constData(), f);
                else
                    err = worksheet_merge_range(ws, lxw_row_t(cell.firstRow), lxw_col_t(cell.firstCol),
                                                lxw_row_t(cell.lastRow), lxw_col_t(cell.lastCol),
                                                text.constData(), f);
                if (err != LXW_NO_ERROR)
                    break;
                continue;
            }
            if (!picturesAsPng)
                continue;
            // A picture or bar code: drawn on its own and placed over its cells.
            const QRectF &rect = cell.rect;
            // Rounded up so that no partial pixel is cut off, and at least 1 by 1 because a QImage
            // without an area is null: a box of 10.2 by 0 px gives an image of 11 by 1.
            QImage image(qMax(1, int(std::ceil(rect.width()))), qMax(1, int(std::ceil(rect.height()))),
                         QImage::Format_ARGB32);
            // A new QImage has undefined contents, so it needs a fill before anything is drawn on
            // it.
            image.fill(Qt::white);
            {
                // The inner scope ends the painter before the image is saved. The shift brings the
                // box from its place on the page to the image's top left corner.
                QPainter painter(&image);
                painter.translate(-rect.topLeft());
                PageRenderer::renderCommand(painter, *cell.command);
            }
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            // When the vector grows, the byte arrays change place but their contents do not, so
            // pointers given out for earlier pictures stay valid.
            pictures.push_back(png);
            lxw_image_options io{};
            // The image is anchored to its first cell; the offset covers the distance from that
            // cell's corner to the box.
            io.x_offset = int32_t(std::lround(cell.offset.x()));
            io.y_offset = int32_t(std::lround(cell.offset.y()));
            io.x_scale = 1;
            io.y_scale = 1;
            io.object_position = LXW_OBJECT_MOVE_AND_SIZE;
            err = worksheet_insert_image_buffer_opt(
                ws, lxw_row_t(cell.firstRow), lxw_col_t(cell.firstCol),
                reinterpret_cast<const unsigned char *>(pictures.back().constData()),
                size_t(pictures.back().size()), &io);
        }
    }
    // The library reads the list up to a zero, hence the extra element. A sheet takes at most 1023
    // breaks; when the list is too long none are set and the pages simply follow one another.
    if (!breaks.empty() && breaks.size() < 1023) {
        breaks.push_back(0);
        worksheet_set_h_pagebreaks(ws, breaks.data());
    }
    // Closing also frees the workbook, so it is done after a failed write too. The earlier error
    // is then the one reported.
    const lxw_error closed = workbook_close(wb);
    if (err != LXW_NO_ERROR)
        return ReportExportResult::failed(QString::fromLatin1(lxw_strerror(err)));
    if (closed != LXW_NO_ERROR)
        return ReportExportResult::failed(QString::fromLatin1(lxw_strerror(closed)));
    // QFile::copy does not overwrite, so an existing target has to go first. The temporary folder
    // still exists here; it is deleted when tmp leaves the function.
    QFile::remove(fileName);
    if (!QFile::copy(QFile::decodeName(tmpName), fileName))
        return ReportExportResult::failed(QStringLiteral("cannot write %1").arg(fileName));
    return {ReportExportResult::Status::Ok, {}, {fileName}};
}
