#include "platform/report/XlsxExportFilter.h"

#include "platform/report/PageRenderer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Edges closer than this are one boundary.
constexpr double kSnap = 2.0;

std::vector<double> snapEdges(std::vector<double> edges)
{
    std::sort(edges.begin(), edges.end());
    std::vector<double> out;
    for (double e : edges)
        if (out.empty() || e - out.back() > kSnap)
            out.push_back(e);
    return out;
}

int indexOf(const std::vector<double> &edges, double v)
{
    const auto it = std::lower_bound(edges.begin(), edges.end(), v - kSnap);
    return int(it - edges.begin());
}

lxw_color_t rgbOf(const QColor &c)
{
    return lxw_color_t((c.red() << 16) | (c.green() << 8) | c.blue());
}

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

struct Placed
{
    int row1, col1, row2, col2;
    const ReportDrawCommand *command;
    QRectF rect;
};

} // namespace

ReportExportResult XlsxExportFilter::exportReport(const PreparedReport &report, const QString &fileName)
{
    if (report.isEmpty())
        return ReportExportResult::failed(QStringLiteral("no pages to export"));
    if (const QString why = ensureFolder(fileName); !why.isEmpty())
        return ReportExportResult::failed(why);

    // Columns are shared by all pages; rows run on from page to page.
    std::vector<double> xs;
    std::vector<std::vector<double>> ys(size_t(report.pageCount()));
    for (int p = 0; p < report.pageCount(); ++p) {
        for (const auto &c : report.page(p).commands) {
            QRectF r;
            if (const auto *m = std::get_if<MemoCommand>(&c))
                r = m->rect;
            else if (const auto *i = std::get_if<ImageCommand>(&c))
                r = i->box;
            else if (const auto *b = std::get_if<BarsCommand>(&c))
                r = b->rect;
            else if (const auto *t = std::get_if<RichTextCommand>(&c))
                r = t->rect;
            else
                continue;
            xs.push_back(r.left());
            xs.push_back(r.right());
            ys[size_t(p)].push_back(r.top());
            ys[size_t(p)].push_back(r.bottom());
        }
        ys[size_t(p)].push_back(0);
        ys[size_t(p)].push_back(report.page(p).size.height());
    }
    xs.push_back(0);
    xs = snapEdges(xs);
    for (auto &y : ys)
        y = snapEdges(y);

    // libxlsxwriter takes a path in the local 8-bit encoding; write to a plain temporary
    // name and move the file into place.
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return ReportExportResult::failed(QStringLiteral("no temporary folder"));
    const QByteArray tmpName = QFile::encodeName(tmp.filePath(QStringLiteral("export.xlsx")));
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    const QByteArray tmpDir = QFile::encodeName(tmp.path());
    options.tmpdir = const_cast<char *>(tmpDir.constData());
    lxw_workbook *wb = workbook_new_opt(tmpName.constData(), &options);
    if (!wb)
        return ReportExportResult::failed(QStringLiteral("cannot create the workbook"));
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    if (!gridLines)
        worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);

    for (size_t c = 0; c + 1 < xs.size(); ++c)
        worksheet_set_column_pixels(ws, lxw_col_t(c), lxw_col_t(c),
                                    uint32_t(qMax(1.0, std::round(xs[c + 1] - xs[c]))), nullptr);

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
        format_set_font_size(f, std::round(m.font.pixelSize() * 0.75 * 2) / 2); // pixels → points
        if (m.font.bold())
            format_set_bold(f);
        if (m.font.italic())
            format_set_italic(f);
        if (m.font.underline())
            format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (m.color.isValid())
            format_set_font_color(f, rgbOf(m.color));
        if (m.background.isValid() && m.background.alpha() > 0) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, rgbOf(m.background));
        }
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
    int rowBase = 0;
    lxw_error err = LXW_NO_ERROR;
    for (int p = 0; p < report.pageCount() && err == LXW_NO_ERROR; ++p) {
        const auto &rowsOfPage = ys[size_t(p)];
        if (p > 0 && pageBreaks)
            breaks.push_back(lxw_row_t(rowBase));
        for (size_t r = 0; r + 1 < rowsOfPage.size(); ++r)
            worksheet_set_row_pixels(ws, lxw_row_t(rowBase + int(r)),
                                     uint32_t(qMax(1.0, std::round(rowsOfPage[r + 1] - rowsOfPage[r]))),
                                     nullptr);
        std::vector<std::vector<bool>> used(rowsOfPage.size(), std::vector<bool>(xs.size(), false));
        const auto &cmds = report.page(p).commands;
        for (const auto &c : cmds) {
            QRectF rect;
            const MemoCommand *memo = std::get_if<MemoCommand>(&c);
            const RichTextCommand *rich = std::get_if<RichTextCommand>(&c);
            if (memo)
                rect = memo->rect;
            else if (rich)
                rect = rich->rect;
            else if (const auto *i = std::get_if<ImageCommand>(&c))
                rect = i->box;
            else if (const auto *b = std::get_if<BarsCommand>(&c))
                rect = b->rect;
            else
                continue;
            const int c1 = indexOf(xs, rect.left());
            const int c2 = qMax(c1, indexOf(xs, rect.right()) - 1);
            const int r1 = indexOf(rowsOfPage, rect.top());
            const int r2 = qMax(r1, indexOf(rowsOfPage, rect.bottom()) - 1);
            if (memo || rich) {
                bool free = true;
                for (int r = r1; r <= r2 && free; ++r)
                    for (int k = c1; k <= c2 && free; ++k)
                        free = size_t(r) < used.size() && size_t(k) < used[size_t(r)].size() &&
                               !used[size_t(r)][size_t(k)];
                if (!free)
                    continue; // overlapping boxes: the first one keeps the cells
                for (int r = r1; r <= r2; ++r)
                    for (int k = c1; k <= c2; ++k)
                        used[size_t(r)][size_t(k)] = true;
                lxw_format *f = memo ? formatFor(*memo) : nullptr;
                const QByteArray text = (memo ? memo->text : rich->plainText).toUtf8();
                if (r1 == r2 && c1 == c2)
                    err = worksheet_write_string(ws, lxw_row_t(rowBase + r1), lxw_col_t(c1), text.constData(),
                                                 f);
                else
                    err = worksheet_merge_range(ws, lxw_row_t(rowBase + r1), lxw_col_t(c1),
                                                lxw_row_t(rowBase + r2), lxw_col_t(c2), text.constData(), f);
                if (err != LXW_NO_ERROR)
                    break;
                continue;
            }
            if (!picturesAsPng)
                continue;
            // A picture or bar code: drawn on its own and placed over its cells.
            QImage image(qMax(1, int(std::ceil(rect.width()))), qMax(1, int(std::ceil(rect.height()))),
                         QImage::Format_ARGB32);
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                painter.translate(-rect.topLeft());
                PageRenderer::renderCommand(painter, c);
            }
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            pictures.push_back(png);
            lxw_image_options io{};
            io.x_offset = int32_t(std::lround(rect.left() - xs[size_t(qBound(0, c1, int(xs.size()) - 1))]));
            io.y_offset = int32_t(
                std::lround(rect.top() - rowsOfPage[size_t(qBound(0, r1, int(rowsOfPage.size()) - 1))]));
            io.x_scale = 1;
            io.y_scale = 1;
            io.object_position = LXW_OBJECT_MOVE_AND_SIZE;
            err = worksheet_insert_image_buffer_opt(
                ws, lxw_row_t(rowBase + r1), lxw_col_t(c1),
                reinterpret_cast<const unsigned char *>(pictures.back().constData()),
                size_t(pictures.back().size()), &io);
        }
        rowBase += int(rowsOfPage.size()) - 1;
    }
    if (!breaks.empty() && breaks.size() < 1023) {
        breaks.push_back(0);
        worksheet_set_h_pagebreaks(ws, breaks.data());
    }
    const lxw_error closed = workbook_close(wb);
    if (err != LXW_NO_ERROR)
        return ReportExportResult::failed(QString::fromLatin1(lxw_strerror(err)));
    if (closed != LXW_NO_ERROR)
        return ReportExportResult::failed(QString::fromLatin1(lxw_strerror(closed)));
    QFile::remove(fileName);
    if (!QFile::copy(QFile::decodeName(tmpName), fileName))
        return ReportExportResult::failed(QStringLiteral("cannot write %1").arg(fileName));
    return {ReportExportResult::Status::Ok, {}, {fileName}};
}
