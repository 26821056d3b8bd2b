/*
 * Turns a report template and its data into pages of draw commands. The report is run twice: the
 * first pass counts the pages, the second draws them with the total known. Each page design prints
 * its bands through printBand, which breaks pages, has layoutBand measure and build the band, and
 * passes the result to emitLayout. Texts are evaluated with the preparer itself as context, so the
 * current row, scope, page and line number must be set before a band is laid out. Compiled texts,
 * fonts, symbols and file pictures are kept across both passes.
 */
#include "platform/report/ReportPreparer.h"

#include "platform/data/MemTable.h"
#include "platform/report/ReportBarcode.h"
#include "platform/report/ReportCheckBox.h"
#include "platform/report/ReportLine.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportPicture.h"
#include "platform/report/ReportRichText.h"
#include "platform/report/ReportShape.h"
#include "platform/report/ReportUnits.h"
#include "platform/report/ReportValue.h"

#include <QDir>
#include <QFileInfo>
#include <QTextDocument>

#include <cmath>

using ReportUnits::mmToPx;

// A band after its texts have been measured. In the counting pass the commands stay empty and the
// height alone is used.
struct ReportPreparer::BandLayout
{
    double height = 0;
    QVector<ReportDrawCommand> commands; // relative to the band's top left corner
};

namespace {

// In pixels: a band that fits exactly must not be pushed to the next page by rounding in the sums.
constexpr double kEpsilon = 0.01;

// Moves a command from band to page coordinates. Text baselines and bars hold positions of their
// own, not offsets from the rectangle, so they have to be moved along with it.
void translate(ReportDrawCommand &command, const QPointF &d)
{
    std::visit(
        [&d](auto &c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, MemoCommand>) {
                c.rect.translate(d);
                for (auto &l : c.lines)
                    l.baseline += d;
            } else if constexpr (std::is_same_v<T, LineCommand>) {
                c.from += d;
                c.to += d;
            } else if constexpr (std::is_same_v<T, ImageCommand>) {
                c.box.translate(d);
                c.target.translate(d);
            } else if constexpr (std::is_same_v<T, BarsCommand>) {
                c.rect.translate(d);
                for (auto &b : c.bars)
                    b.translate(d);
                for (auto &t : c.texts)
                    t.baseline += d;
            } else {
                // The remaining commands are placed by their rectangle alone. A new command type
                // with further points needs its own branch above, or those points stay behind.
                c.rect.translate(d);
            }
        },
        command);
}

// A bare expression (a check box's, a group's condition) as one bracketed piece; [..]
// parts written inside it, as in [frxDBDataset1."billstate"] = 1, count as parentheses.
QString wrapped(const QString &expression)
{
    const QString t = expression.trimmed();
    // An empty expression stays empty and does not become a pair of brackets around nothing.
    if (t.isEmpty())
        return t;
    QString out;
    out.reserve(t.size() + 2);
    out += u'[';
    // Holds the open quote character, so that brackets inside quoted text are kept. For example,
    // [d."a[1]"] = 1 becomes [(d."a[1]") = 1].
    QChar quote;
    for (QChar c : t) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'[') {
            c = u'(';
        } else if (c == u']') {
            c = u')';
        }
        out += c;
    }
    out += u']';
    return out;
}

bool preparerSameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

ReportPreparer::ReportPreparer(Inputs inputs) : m_in(std::move(inputs)) {}

ReportPreparer::~ReportPreparer() = default;

// The same line is passed on once. Both passes and every row meet the same problems, so without
// this the log would repeat them.
void ReportPreparer::log(const QString &line)
{
    if (m_logged.contains(line))
        return;
    m_logged.insert(line);
    if (m_in.log)
        m_in.log(line);
}

// Compiles an object's text on first use and keeps it under the object's address. Later calls
// ignore the text argument, so callers must pass the same text for the same object, wrapped in the
// same way.
const ReportMemoText &ReportPreparer::textOf(const ReportObject *o, const QString &text,
                                             bool allowExpressions)
{
    auto it = m_texts.find(o);
    if (it != m_texts.end())
        return it->second;
    QStringList errors;
    ReportMemoText compiled = ReportMemoText::compile(text, allowExpressions, &errors);
    for (const QString &e : errors)
        log(QStringLiteral("report %1, %2: %3").arg(m_in.report->name, o ? o->name : QString(), e));
    return m_texts.emplace(o, std::move(compiled)).first->second;
}

// Compiles the object texts before any page is made, so that their errors are logged even for
// bands that are hidden or have no rows. The cases must wrap or not wrap the text exactly as
// layoutBand and pictureFor do, because the first compiled form is the one kept.
void ReportPreparer::compileTemplate()
{
    for (const auto &page : m_in.report->pages) {
        for (const auto &band : page->bands) {
            for (const auto &o : band->objects) {
                if (const auto *m = dynamic_cast<const ReportMemo *>(o.get()))
                    textOf(m, m->text, m->allowExpressions);
                else if (const auto *b = dynamic_cast<const ReportBarcode *>(o.get()))
                    textOf(b, b->text);
                else if (const auto *c = dynamic_cast<const ReportCheckBox *>(o.get()))
                    textOf(c, wrapped(c->expression));
                else if (const auto *p = dynamic_cast<const ReportPicture *>(o.get()))
                    textOf(p, wrapped(p->field));
                else if (const auto *r = dynamic_cast<const ReportRichText *>(o.get()))
                    textOf(r, r->html);
            }
        }
    }
}

// Returns false and leaves pages alone when there is no report or it is empty. Otherwise the new
// pages are added after those already in the vector.
bool ReportPreparer::run(QVector<PreparedPage> &pages)
{
    if (!m_in.report || m_in.report->isEmpty())
        return false;
    compileTemplate();
    preparePass(nullptr);
    // Must be read between the passes, since the second one starts the page count again from zero.
    m_totalPages = m_pageNo;
    preparePass(&pages);
    return true;
}

// A null out means count without drawing. The page number runs on over all page designs of the
// report, and a stop in one design also skips those after it.
void ReportPreparer::preparePass(QVector<PreparedPage> *out)
{
    m_out = out;
    m_draw = out != nullptr;
    m_pageNo = 0;
    m_stopped = false;
    for (const auto &page : m_in.report->pages) {
        if (page->visible && !m_stopped)
            preparePage(*page);
    }
}

// ---- the report's structure

const ReportBand *ReportPreparer::firstDataBand(const ReportPage &page) const
{
    // The first data band in design order also owns the bands that name no data band. Null if the
    // page has none.
    for (const auto &b : page.bands)
        if (b->isDataBand())
            return b.get();
    return nullptr;
}

// Lists the bands of one kind in design order. With data given, just those belonging to that data
// band are kept; with null, the owner is not looked at.
QVector<const ReportBand *> ReportPreparer::bandsOf(const ReportPage &page, ReportBand::Kind kind,
                                                    const ReportBand *data) const
{
    QVector<const ReportBand *> out;
    const ReportBand *first = firstDataBand(page);
    for (const auto &b : page.bands) {
        if (b->kind != kind)
            continue;
        if (data) {
            const bool belongs =
                b->dataBand.isEmpty() ? data == first : preparerSameName(b->dataBand, data->name);
            if (!belongs)
                continue;
        }
        out << b.get();
    }
    return out;
}

// The lookup is in lower case, so the keys of the datasets map must be lower case too.
const MemTable *ReportPreparer::tableOf(const QString &dataset) const
{
    return m_in.datasets.value(dataset.toLower(), nullptr);
}

// A band without a dataset prints a fixed number of rows, held between 0 and kMaxPages. An unknown
// dataset, or a table without columns, counts as no rows.
int ReportPreparer::rowCountOf(const ReportBand &data) const
{
    if (data.dataset.isEmpty())
        return qBound(0, data.rowCount, kMaxPages);
    const MemTable *t = tableOf(data.dataset);
    return t && t->columnCount() > 0 ? t->rowCount() : 0;
}

// ---- pages

void ReportPreparer::preparePage(const ReportPage &page)
{
    // Sets up the page's measures and clears what the previous design left, since printBand and
    // startPage read all of it from members.
    m_page = &page;
    const QSizeF mm = page.sizeMm();
    m_pagePx = QSizeF(mmToPx(mm.width()), mmToPx(mm.height()));
    m_contentLeft = mmToPx(page.leftMargin);
    m_contentTop = mmToPx(page.topMargin);
    // Margins wider than the sheet still leave one pixel, so the column width is not worked out
    // from a negative number.
    m_contentWidth = qMax(1.0, m_pagePx.width() - mmToPx(page.leftMargin + page.rightMargin));
    m_activeData = nullptr;
    m_groups.clear();
    m_rows.clear();
    m_line = 0;

    const ReportBand *first = firstDataBand(page);
    // Totals in the title and summary bands run over all rows of the first data band.
    const Scope all{first, 0, first ? rowCountOf(*first) : 0};
    startPage();
    for (const ReportBand *b : bandsOf(page, ReportBand::Kind::ReportTitle, nullptr))
        printBand(*b, all);
    for (const auto &b : page.bands) {
        if (b->isDataBand() && !m_stopped)
            printDataBand(page, *b);
    }
    // With no current row set, a plain field in a summary band reads row 0.
    m_rows.clear();
    for (const ReportBand *b : bandsOf(page, ReportBand::Kind::ReportSummary, nullptr))
        printBand(*b, all);
    // The flag means the last sheet of this page design; the report may go on with another design.
    endPage(true);
}

// Opens a sheet: raises the page number, reserves room for the footers and prints the headers. The
// number has to be raised first, because the headers may show it and the first-page rules test it.
void ReportPreparer::startPage()
{
    // At the limit the stop flag is set, which ends the loops over rows and pages and keeps
    // further bands from being printed. The message is logged once.
    if (m_pageNo >= kMaxPages) {
        if (!m_stopped)
            log(QStringLiteral("report %1: stopped after %2 pages").arg(m_in.report->name).arg(kMaxPages));
        m_stopped = true;
    }
    ++m_pageNo;
    m_pageOpen = true;
    m_bandsOnPage = 0;
    m_column = 0;
    m_columnRowHeight = 0;
    if (m_draw && !m_stopped)
        m_out->push_back(PreparedPage{
            m_pagePx,
            {},
            QMarginsF(m_page->leftMargin, m_page->topMargin, m_page->rightMargin, m_page->bottomMargin)});
    m_y = m_contentTop;
    // Footer room is taken off before any band is placed. The first-page test must stay the same
    // as in endPage, or the footers would not fit the space kept for them.
    double footer = 0;
    for (const ReportBand *b : bandsOf(*m_page, ReportBand::Kind::PageFooter, nullptr))
        if (b->visible && (m_pageNo > 1 || b->printOnFirstPage))
            footer += mmToPx(b->height);
    m_bottomLimit = m_pagePx.height() - mmToPx(m_page->bottomMargin) - footer;
    // Minus one means that no row has been printed on this sheet yet; printDataBand fills in the
    // range.
    m_pageScope = Scope{m_activeData, -1, -1};

    const ReportBand *first = firstDataBand(*m_page);
    const Scope all{first, 0, first ? rowCountOf(*first) : 0};
    // Keeps printBand from breaking the page while the headers are placed. Otherwise headers too
    // tall for the sheet would make printBand call startPage again from within itself.
    m_startingPage = true;
    for (const ReportBand *b : bandsOf(*m_page, ReportBand::Kind::PageHeader, nullptr))
        if (m_pageNo > 1 || b->printOnFirstPage)
            printBand(*b, all);
    // Set while a data band is printing its rows, so the column headers are repeated when the
    // break falls inside that band's data.
    if (m_activeData) {
        const Scope data{m_activeData, 0, rowCountOf(*m_activeData)};
        for (const ReportBand *b : bandsOf(*m_page, ReportBand::Kind::ColumnHeader, m_activeData))
            if (b->repeatOnEveryPage)
                printBand(*b, data);
    }
    m_startingPage = false;
    m_bandsOnPage = 0; // headers alone do not make a page worth leaving
}

// Finishes a row of columns that is still open, then prints the footers downwards from the bottom
// limit.
void ReportPreparer::endPage(bool last)
{
    flushColumns();
    const QVector<const ReportBand *> footers = bandsOf(*m_page, ReportBand::Kind::PageFooter, nullptr);
    double y = m_bottomLimit;
    for (const ReportBand *b : footers) {
        if (!b->visible || (m_pageNo == 1 && !b->printOnFirstPage))
            continue;
        // A footer left out on the last sheet still takes up its height, so the footers after it
        // keep their usual place.
        if (last && !b->printOnLastPage) {
            y += mmToPx(b->height);
            continue;
        }
        // Totals in a page footer cover the rows printed on this sheet, not the whole table.
        m_scope = m_pageScope;
        BandLayout l = layoutBand(*b, m_draw);
        emitLayout(l, m_contentLeft, y);
        y += mmToPx(b->height);
    }
    m_pageOpen = false;
}

// Closes a started row of side-by-side bands and moves below its tallest one. Does nothing when no
// such row is open, so it can be called freely.
void ReportPreparer::flushColumns()
{
    if (m_column > 0) {
        m_y = m_columnTop + m_columnRowHeight;
        m_column = 0;
        m_columnRowHeight = 0;
    }
}

// Places one band at the current position, breaking the page when it does not fit. Data bands with
// several columns go side by side; any other band first closes the open row of columns.
void ReportPreparer::printBand(const ReportBand &band, const Scope &scope)
{
    if (!band.visible || m_stopped)
        return;
    const bool side = band.isDataBand() && band.columns > 1;
    if (!side)
        flushColumns();
    const double gap = side ? mmToPx(band.columnGap) : 0;
    // Without a set width the columns share the content evenly: 718 px, 3 columns and a gap of 10
    // give (718 - 20) / 3, about 232.7 px each. The width sets the distance between columns; the
    // objects are not scaled to it.
    const double width = !side ? m_contentWidth
                         : band.columnWidth > 0
                             ? mmToPx(band.columnWidth)
                             : qMax(1.0, (m_contentWidth - gap * (band.columns - 1)) / band.columns);
    m_scope = scope;
    // Laid out before its place is known, because the height after growing decides whether the
    // band still fits. The scope has to be set by then for its totals.
    BandLayout l = layoutBand(band, m_draw);
    // A band too tall for the open row of columns starts a new row. After this a page break can
    // come up just in the first column.
    if (side && m_column > 0 && m_columnTop + l.height > m_bottomLimit + kEpsilon)
        flushColumns();
    double top = side && m_column > 0 ? m_columnTop : m_y;
    // A fresh sheet has m_bandsOnPage at 0, so a band taller than the sheet is printed there and
    // runs over the limit. Without that condition it would ask for new pages until the page limit.
    if (!m_startingPage && top + l.height > m_bottomLimit + kEpsilon && m_bandsOnPage > 0) {
        endPage(false);
        startPage();
        if (m_stopped)
            return;
        // The footers and headers printed by the break have put their own scope here.
        m_scope = scope;
        l = layoutBand(band, m_draw); // page numbers changed
        top = m_y;
    }
    const double x = m_contentLeft + (side ? m_column * (width + gap) : 0);
    emitLayout(l, x, top);
    if (side) {
        if (m_column == 0)
            m_columnTop = top;
        // The tallest band of the row decides where the next row begins; a full row is closed at
        // once.
        m_columnRowHeight = qMax(m_columnRowHeight, l.height);
        if (++m_column >= band.columns)
            flushColumns();
    } else {
        m_y = top + l.height;
    }
    ++m_bandsOnPage;
}

// Prints a data band with its column headers, groups and footer. The row number in m_rows is what
// field reads, so it is set before each band printed from the row loop.
void ReportPreparer::printDataBand(const ReportPage &page, const ReportBand &data)
{
    const int rows = rowCountOf(data);
    const Scope all{&data, 0, rows};
    const QString key = data.dataset.toLower();

    // Left null while the column headers are first printed, so that a page break caused by one of
    // them does not make startPage print them a second time.
    m_activeData = nullptr;
    for (const ReportBand *b : bandsOf(page, ReportBand::Kind::ColumnHeader, &data))
        printBand(*b, all);
    m_activeData = &data;

    // Groups, outermost first; footers pair by name, else innermost footer first.
    const QVector<const ReportBand *> headers = bandsOf(page, ReportBand::Kind::GroupHeader, &data);
    QVector<const ReportBand *> footers = bandsOf(page, ReportBand::Kind::GroupFooter, &data);
    m_groups.clear();
    for (const ReportBand *h : headers) {
        GroupState g;
        g.header = h;
        g.condition = std::make_shared<ReportMemoText>(ReportMemoText::compile(wrapped(h->condition), true));
        m_groups.push_back(std::move(g));
    }
    // A footer is taken off the list once paired, so it cannot close two groups.
    for (int i = 0; i < m_groups.size(); ++i) {
        for (int k = 0; k < footers.size(); ++k) {
            if (preparerSameName(footers[k]->groupHeader, m_groups[i].header->name)) {
                m_groups[i].footer = footers[k];
                footers.removeAt(k);
                break;
            }
        }
    }
    // With headers A and B and two nameless footers F1 and F2 in design order, B gets F1 and A
    // gets F2.
    for (int i = int(m_groups.size()) - 1; i >= 0 && !footers.isEmpty(); --i) {
        if (!m_groups[i].footer && footers.first()->groupHeader.isEmpty())
            m_groups[i].footer = footers.takeFirst();
    }

    // Gives a group's key at a row, and leaves that row as the current one. Code that prints
    // afterwards has to set its own row again.
    const auto keyAt = [&](int level, int row) {
        m_rows[key] = row;
        return m_groups[level].condition->evaluateValue(*this);
    };
    // Finds the row after the group's last one by looking ahead, so that a group header can
    // already show the group's totals. The outer keys are compared too: with keys (A,1), (A,1),
    // (B,1) the inner group starting at row 0 ends at 2, although its own key stays 1.
    const auto groupEnd = [&](int level, int row) {
        QVector<QVariant> keys;
        for (int i = 0; i <= level; ++i)
            keys << keyAt(i, row);
        int end = row + 1;
        for (; end < rows; ++end) {
            bool same = true;
            for (int i = 0; i <= level && same; ++i)
                same = ReportValue::compare(keyAt(i, end), keys[i]) == 0;
            if (!same)
                break;
        }
        m_rows[key] = row;
        return end;
    };
    // Prints the footers from the innermost level out to downTo. The current row is put on the
    // group's last row, as fields in the footer should show the group that ends and not the next
    // one.
    const auto closeGroups = [&](int downTo, int lastRow) {
        m_rows[key] = lastRow;
        for (int j = int(m_groups.size()) - 1; j >= downTo; --j) {
            if (m_groups[j].footer)
                printBand(*m_groups[j].footer, Scope{&data, m_groups[j].start, m_groups[j].end});
        }
    };

    for (int r = 0; r < rows && !m_stopped; ++r) {
        m_rows[key] = r;
        // Looks for the outermost group whose key changed. That group and all inside it are closed
        // and opened again, even if an inner key is the same as before.
        int changed = -1;
        for (int i = 0; i < m_groups.size(); ++i) {
            if (r == 0 || ReportValue::compare(keyAt(i, r), m_groups[i].key) != 0) {
                changed = i;
                break;
            }
        }
        if (changed >= 0) {
            // The old groups must be closed before their start and end are overwritten below,
            // since the footers take their range from them.
            if (r > 0)
                closeGroups(changed, r - 1);
            for (int j = changed; j < m_groups.size(); ++j) {
                GroupState &g = m_groups[j];
                g.key = keyAt(j, r);
                g.start = r;
                g.end = groupEnd(j, r);
                g.line = 0;
                m_rows[key] = r;
                // No break when the sheet has nothing but page and column headers, so a group does
                // not leave an empty sheet behind.
                if (g.header->startNewPage && m_bandsOnPage > 0) {
                    endPage(false);
                    startPage();
                }
                printBand(*g.header, Scope{&data, g.start, g.end});
            }
        }
        m_rows[key] = r;
        // Line numbers start again at 1 in each innermost group, or run through all rows when
        // there are no groups. Copies of a row share its number.
        m_line = m_groups.isEmpty() ? r + 1 : ++m_groups.last().line;

        // One copy unless the field holds a value. The number is cut to a whole one, so 2.7 prints
        // two copies; zero or less prints none, and more than kMaxCopies is reduced to that limit.
        int copies = 1;
        if (!data.copiesField.isEmpty() && !data.dataset.isEmpty()) {
            const QVariant v = field(data.dataset, data.copiesField);
            if (v.isValid() && !v.isNull()) {
                const double n = ReportValue::toNumber(v);
                copies = n > 0 ? int(qMin(n, double(kMaxCopies))) : 0;
                if (n > kMaxCopies)
                    log(QStringLiteral("report %1: %2 copies of a row of %3 cut to %4")
                            .arg(m_in.report->name)
                            .arg(n)
                            .arg(data.name)
                            .arg(kMaxCopies));
            }
        }
        for (int c = 0; c < copies && !m_stopped; ++c) {
            // Totals inside the data band run over all its rows, whatever the group. The page
            // range is kept separately below: rows 5, 6 and 7 on one sheet give from 5, to 8.
            printBand(data, all);
            // After the band: a page break inside printBand opened a new page scope.
            if (m_pageScope.band != &data || m_pageScope.from < 0)
                m_pageScope = Scope{&data, r, r + 1};
            else
                m_pageScope.to = r + 1;
        }
    }
    // The loop closes a group when a later row changes the key, so the groups open at the last row
    // are still to be closed here.
    if (rows > 0 && !m_groups.isEmpty())
        closeGroups(0, rows - 1);
    m_groups.clear();
    // Cleared before the data footer, so that a page break there does not repeat the column
    // headers over a sheet without rows.
    m_activeData = nullptr;
    flushColumns();
    // Fields in the data footer read the last row. The entry is removed afterwards, which puts
    // later bands back on row 0.
    if (rows > 0)
        m_rows[key] = rows - 1;
    for (const ReportBand *b : bandsOf(page, ReportBand::Kind::DataFooter, &data))
        printBand(*b, all);
    m_rows.remove(key);
}

// ---- bands and objects

const MemoLayout &ReportPreparer::layoutFor(const QFont &font)
{
    // A plain search, as a report tends to use few fonts. The layouts are held by pointer, so the
    // addresses kept in layoutBand stay good when the vector grows.
    for (const auto &entry : m_layouts)
        if (entry.first == font)
            return *entry.second;
    m_layouts.emplace_back(font, std::make_unique<MemoLayout>(font));
    return *m_layouts.back().second;
}

// Keeps encoded symbols, so equal codes are encoded once for both passes and all rows. The key
// must hold everything that changes the result; the data comes last because it may contain the
// separators itself.
const BarcodeRenderer::Symbol &ReportPreparer::symbolFor(int symbology, const QString &data, bool showText,
                                                         double aspect)
{
    const QString key =
        QString::number(symbology) + (showText ? u'+' : u'-') + QString::number(aspect, 'f', 3) + u'|' + data;
    auto it = m_symbols.find(key);
    if (it == m_symbols.end()) {
        // Bounds the memory used by long reports. Clearing drops all entries, so a returned symbol
        // must be used before the next call.
        if (m_symbols.size() > 5000)
            m_symbols.clear();
        it = m_symbols.insert(
            key, BarcodeRenderer::encode(ReportBarcode::Symbology(symbology), data, showText, aspect));
    }
    return *it;
}

QImage ReportPreparer::pictureFor(const ReportPicture &picture)
{
    // A file that cannot be read is kept as a null image, so it is not tried again for each row.
    const auto loadFile = [this](const QString &path) {
        QString resolved = path;
        if (QFileInfo(path).isRelative() && !m_in.report->baseDir.isEmpty())
            resolved = QDir(m_in.report->baseDir).filePath(path);
        auto it = m_images.find(resolved);
        if (it == m_images.end()) {
            QImage image(resolved);
            if (image.isNull())
                log(QStringLiteral("report %1: picture %2 cannot be read").arg(m_in.report->name, resolved));
            it = m_images.insert(resolved, image);
        }
        return *it;
    };
    // A field that is set decides alone: if its value is empty, no picture is shown and the file
    // is not tried.
    if (!picture.field.trimmed().isEmpty()) {
        const QVariant v = textOf(&picture, wrapped(picture.field)).evaluateValue(*this);
        // Image bytes from a field are decoded on each call and not kept, as they change with the
        // row.
        if (v.typeId() == QMetaType::QByteArray)
            return QImage::fromData(v.toByteArray());
        const QString path = ReportValue::toText(v);
        return path.isEmpty() ? QImage() : loadFile(path);
    }
    if (!picture.file.isEmpty())
        return loadFile(picture.file);
    if (!picture.imageData.isEmpty()) {
        // The template object's address serves as the key, so the embedded data is decoded once.
        // The prefix sets these entries apart from file paths.
        const QString key = QStringLiteral("data:%1").arg(quintptr(&picture));
        auto it = m_images.find(key);
        if (it == m_images.end())
            it = m_images.insert(key, QImage::fromData(QByteArray::fromBase64(picture.imageData.toLatin1())));
        return *it;
    }
    return {};
}

// Works in three steps: evaluate and measure the texts, move and stretch the objects, then build
// the commands. Without draw it stops after the height, and then evaluates just the texts that can
// grow, since the others cannot change it.
ReportPreparer::BandLayout ReportPreparer::layoutBand(const ReportBand &band, bool draw)
{
    // One visible object on its way through the steps. The text is kept here so that drawing uses
    // the same words that were measured.
    struct Item
    {
        const ReportObject *object;
        QRectF rect;
        double grow = 0;
        QString text;
        MemoLayout::Result text_layout;
        const MemoLayout *layout = nullptr;
    };
    const ReportPage &page = *m_page;
    const double designHeight = mmToPx(band.height);
    std::vector<Item> items;
    items.reserve(band.objects.size());
    for (const auto &o : band.objects) {
        if (!o->visible)
            continue;
        Item it{o.get(), QRectF(mmToPx(o->left), mmToPx(o->top), mmToPx(o->width), mmToPx(o->height))};
        if (const auto *m = dynamic_cast<const ReportMemo *>(o.get())) {
            const bool grows = band.stretch && m->stretch == ReportMemo::Stretch::Grow;
            if (draw || grows) {
                it.text = textOf(m, m->text, m->allowExpressions).evaluate(*this, m->format, m->hideZeros);
                it.layout = &layoutFor(m->font.toQFont(page.fontFamily, page.fontSize));
                it.text_layout = it.layout->layout(it.text, it.rect.width(), int(m->hAlign), m->wordWrap,
                                                   m->paddingX, m->paddingY, m->lineSpacing);
                // A box grows to hold its text but does not shrink below its design height.
                if (grows && it.text_layout.height > it.rect.height())
                    it.grow = it.text_layout.height - it.rect.height();
            }
        } else if (const auto *r = dynamic_cast<const ReportRichText *>(o.get())) {
            if (draw || (band.stretch && r->grow)) {
                it.text = textOf(r, r->html).evaluate(*this, {}, false, true);
                if (band.stretch && r->grow) {
                    // The height of rich text depends on its line breaks, so the HTML is set in a
                    // document of the box's width and measured there.
                    QTextDocument doc;
                    doc.setDefaultFont(
                        ReportFont{r->fontFamily, r->fontSize}.toQFont(page.fontFamily, page.fontSize));
                    doc.setDocumentMargin(2);
                    doc.setHtml(it.text);
                    doc.setTextWidth(it.rect.width());
                    const double h = doc.size().height();
                    if (h > it.rect.height())
                        it.grow = h - it.rect.height();
                }
            }
        }
        items.push_back(std::move(it));
    }

    // Objects below a grown one move down with it; the band holds them all.
    double designBottom = 0;
    for (const Item &it : items)
        designBottom = qMax(designBottom, it.rect.bottom());
    // Shifts are worked out for all objects before any is moved, because the comparison needs the
    // design positions. Two boxes side by side that grow by 10 and 20 px push an object below them
    // down by 20. Horizontal position is not looked at.
    std::vector<double> shifts(items.size(), 0);
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t g = 0; g < items.size(); ++g)
            if (items[g].grow > 0 && g != i && items[g].rect.bottom() <= items[i].rect.top() + kEpsilon)
                shifts[i] = qMax(shifts[i], items[g].grow);
    double bottom = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].rect.translate(0, shifts[i]);
        items[i].rect.setHeight(items[i].rect.height() + items[i].grow);
        bottom = qMax(bottom, items[i].rect.bottom());
    }
    BandLayout out;
    out.height = designHeight;
    // Keeps the designed space under the lowest object: with a band of 30, a lowest edge of 25 and
    // a grown edge of 40, the height becomes 40 + 5 = 45. A band that does not stretch keeps its
    // design height.
    if (band.stretch)
        out.height = qMax(designHeight, bottom + qMax(0.0, designHeight - designBottom));
    if (!draw)
        return out;

    out.commands.reserve(qsizetype(items.size()));
    for (Item &it : items) {
        const ReportObject *o = it.object;
        QRectF r = it.rect;
        if (const auto *m = dynamic_cast<const ReportMemo *>(o)) {
            // A memo that reaches the band's bottom edge stays on it as the band grows.
            const bool onBottom = std::fabs(mmToPx(m->top + m->height) - designHeight) < 0.5;
            // This must wait until the band's final height is known. Frames and backgrounds of
            // neighbouring memos then end on the same line, even if just one of them had more
            // text.
            if (band.stretch && (m->stretch == ReportMemo::Stretch::MaxHeight ||
                                 (m->stretch == ReportMemo::Stretch::Grow && onBottom)))
                r.setBottom(qMax(r.bottom(), out.height));
            MemoCommand c;
            c.rect = r;
            c.background = m->background;
            c.frame = m->frame;
            c.font = it.layout->font();
            c.color = m->font.color;
            c.text = it.text;
            c.clip = m->clipped;
            c.hAlign = int(m->hAlign);
            c.vAlign = int(m->vAlign);
            c.wordWrap = m->wordWrap;
            // Negative when the text is taller than the box. Centred text then sticks out at both
            // ends, and bottom-aligned text at the top.
            const double free = r.height() - it.text_layout.height;
            const double dy = m->vAlign == ReportMemo::VAlign::Center   ? free / 2
                              : m->vAlign == ReportMemo::VAlign::Bottom ? free
                                                                        : 0;
            // True when the text lies within the box in both directions. In a box of 20 with text
            // of 26, free is -6 and a centred dy is -3, so it is false.
            c.textInside = free >= dy && dy >= 0 && it.text_layout.left >= 0 &&
                           it.text_layout.right <= r.width();
            c.lines = std::move(it.text_layout.lines);
            // The layout's baselines count from the box's corner; this makes them relative to the
            // band, as emitLayout expects.
            for (DrawTextLine &l : c.lines)
                l.baseline += QPointF(r.left(), r.top() + dy);
            // A memo with no text, background or frame would leave no mark, so it gives no
            // command.
            if (!it.text.isEmpty() || c.background.isValid() || c.frame.any())
                out.commands.push_back(std::move(c));
        } else if (const auto *l = dynamic_cast<const ReportLine *>(o)) {
            if (band.stretch && l->stretchToBand)
                r.setBottom(qMax(r.bottom(), out.height));
            // A line runs along the diagonal of its rectangle, so zero height makes it horizontal
            // and zero width vertical.
            out.commands.push_back(
                LineCommand{r.topLeft(), r.bottomRight(), l->color, l->lineWidth, l->style});
        } else if (const auto *s = dynamic_cast<const ReportShape *>(o)) {
            out.commands.push_back(ShapeCommand{r, int(s->kind), s->color, s->lineWidth, s->style, s->fill,
                                                mmToPx(s->cornerRadius)});
        } else if (const auto *p = dynamic_cast<const ReportPicture *>(o)) {
            ImageCommand c;
            c.box = r;
            c.image = pictureFor(*p);
            c.frame = p->frame;
            c.target = r;
            // A 400 x 200 image in a 100 x 100 box is scaled to 100 x 50 with keepAspect and
            // starts 25 px below the top. With center it keeps its pixel size and may reach beyond
            // the box.
            if (!c.image.isNull() && p->fit != ReportPicture::Fit::Stretch) {
                QSizeF size = c.image.size();
                if (p->fit == ReportPicture::Fit::KeepAspect)
                    size.scale(r.size(), Qt::KeepAspectRatio);
                c.target = QRectF(r.center().x() - size.width() / 2, r.center().y() - size.height() / 2,
                                  size.width(), size.height());
            }
            // A frame is drawn even if its picture is missing.
            if (!c.image.isNull() || c.frame.any())
                out.commands.push_back(std::move(c));
        } else if (const auto *b = dynamic_cast<const ReportBarcode *>(o)) {
            const QString data = textOf(b, b->text).evaluate(*this);
            if (data.isEmpty())
                continue;
            // The box's proportions go to the encoder with the data, and a box without width gives
            // 0 to avoid dividing by zero.
            const double aspect = r.width() > 0 ? r.height() / r.width() : 0;
            const BarcodeRenderer::Symbol &symbol = symbolFor(int(b->symbology), data, b->showText, aspect);
            // A value that cannot be encoded is logged with its reason, and the rest of the band
            // is still drawn.
            if (!symbol.error.isEmpty()) {
                log(QStringLiteral("report %1, %2: bar code \"%3\" not drawn: %4")
                        .arg(m_in.report->name, b->name, data, symbol.error));
                continue;
            }
            QFont font(b->fontFamily.isEmpty() ? page.fontFamily : b->fontFamily);
            BarsCommand c = BarcodeRenderer::place(symbol, r, b->color, font, b->fontSize);
            c.data = data;
            out.commands.push_back(std::move(c));
        } else if (const auto *c = dynamic_cast<const ReportCheckBox *>(o)) {
            const bool checked = ReportValue::toBool(textOf(c, wrapped(c->expression)).evaluateValue(*this));
            out.commands.push_back(
                CheckCommand{r, checked, int(c->mark), c->showUnchecked, c->color, c->lineWidth});
        } else if (const auto *rt = dynamic_cast<const ReportRichText *>(o)) {
            RichTextCommand c;
            c.rect = r;
            c.html = it.text;
            c.font = ReportFont{rt->fontFamily, rt->fontSize}.toQFont(page.fontFamily, page.fontSize);
            c.frame = rt->frame;
            // This document serves to strip the markup for plainText, so it needs neither font nor
            // width.
            QTextDocument doc;
            doc.setHtml(it.text);
            c.plainText = doc.toPlainText();
            out.commands.push_back(std::move(c));
        }
    }
    return out;
}

// Moves the band's commands to their place on the last page. They are moved out, not copied, so
// the layout must not be used again afterwards.
void ReportPreparer::emitLayout(BandLayout &layout, double x, double y)
{
    if (!m_draw || m_stopped || m_out->isEmpty())
        return;
    QVector<ReportDrawCommand> &target = m_out->last().commands;
    const QPointF d(x, y);
    for (ReportDrawCommand &c : layout.commands) {
        translate(c, d);
        target.push_back(std::move(c));
    }
}

// ---- evaluation context

QVariant ReportPreparer::field(const QString &dataset, const QString &fieldName)
{
    // An unknown dataset, an unknown field or a table without rows gives an invalid value.
    const MemTable *t = tableOf(dataset);
    if (!t || t->rowCount() == 0)
        return {};
    // The column number is looked up once for each table and field name. A field that is not found
    // is remembered as well, by its negative number.
    const QPair<const MemTable *, QString> cacheKey(t, fieldName);
    auto it = m_fieldIndex.find(cacheKey);
    if (it == m_fieldIndex.end())
        it = m_fieldIndex.insert(cacheKey, t->fieldIndex(fieldName));
    const int col = *it;
    if (col < 0)
        return {};
    // A dataset that is not being printed has no current row and is read at row 0; a row past the
    // end is held to the last one.
    const int row = qBound(0, m_rows.value(dataset.toLower(), 0), t->rowCount() - 1);
    return t->value(row, col);
}

// The names ignore case and may end in #, so Page and Page# are the same. An unknown name gives an
// invalid value.
QVariant ReportPreparer::variable(const QString &name)
{
    QString n = name;
    if (n.endsWith(u'#'))
        n.chop(1);
    if (preparerSameName(n, QStringLiteral("Page")))
        return m_pageNo;
    // The total is not known in the counting pass, so the number of the current page is given
    // there.
    if (preparerSameName(n, QStringLiteral("TotalPages")))
        return m_draw ? m_totalPages : m_pageNo;
    if (preparerSameName(n, QStringLiteral("Line")))
        return m_line;
    return {};
}

// Works out a total over the rows of the current scope by making each row current in turn and
// evaluating the argument.
QVariant ReportPreparer::aggregate(ReportExpression::Aggregate kind, const ReportExpression &arg,
                                   const QString &bandName)
{
    Scope s = m_scope;
    if (!bandName.isEmpty() && m_page) {
        const ReportBand *named = nullptr;
        for (const auto &b : m_page->bands)
            if (b->isDataBand() && preparerSameName(b->name, bandName))
                named = b.get();
        // Naming another data band takes all of its rows. Naming the band of the current scope
        // changes nothing, so a group footer still totals its own group.
        if (named && named != s.band)
            s = Scope{named, 0, rowCountOf(*named)};
    }
    if (!s.band && m_page) {
        const ReportBand *first = firstDataBand(*m_page);
        s = Scope{first, 0, first ? rowCountOf(*first) : 0};
    }
    // A sheet without data rows has the range -1 to -1, which becomes 0 to 0 and so counts
    // nothing.
    const int from = qMax(0, s.from);
    const int to = qMax(from, s.to);
    // Counts the rows of the range without evaluating the argument, so rows with null values are
    // included.
    if (kind == ReportExpression::Aggregate::Count)
        return to - from;
    if (!s.band || !arg.isValid())
        return kind == ReportExpression::Aggregate::Sum ? QVariant(0.0) : QVariant();
    const QString key = s.band->dataset.toLower();
    // The current row must come back afterwards, or fields later in the same text would read the
    // last row of the total.
    const bool hadRow = m_rows.contains(key);
    const int saved = m_rows.value(key);
    double sum = 0;
    QVariant best;
    int n = 0;
    for (int r = from; r < to; ++r) {
        m_rows[key] = r;
        const QVariant v = arg.evaluate(*this);
        if (kind == ReportExpression::Aggregate::Sum || kind == ReportExpression::Aggregate::Avg) {
            sum += ReportValue::toNumber(v);
            // Avg divides by the number of rows, null values included: three rows with one null
            // are divided by 3. Min and Max pass over nulls.
            ++n;
        } else if (v.isValid() && !v.isNull()) {
            const int c = best.isValid() ? ReportValue::compare(v, best) : 0;
            if (!best.isValid() || (kind == ReportExpression::Aggregate::Min ? c < 0 : c > 0))
                best = v;
        }
    }
    // If there was no current row, the entry is removed again and not left at some row.
    if (hadRow)
        m_rows[key] = saved;
    else
        m_rows.remove(key);
    switch (kind) {
    case ReportExpression::Aggregate::Sum:
        return sum;
    case ReportExpression::Aggregate::Avg:
        // An empty range has no average and gives an invalid value, while its sum is 0.
        return n ? QVariant(sum / n) : QVariant();
    default:
        return best;
    }
}

// Returns false when no function table was supplied, just as the expression would see a call that
// was not handled.
bool ReportPreparer::callFunction(const QString &name, const QVariantList &args, QVariant *result)
{
    return m_in.functions && m_in.functions->call(name, args, result);
}

// Without a clock from the caller the system time is read on each call, so two texts of one report
// can differ. A supplied clock can hold it fixed.
QDateTime ReportPreparer::now()
{
    return m_in.clock ? m_in.clock() : QDateTime::currentDateTime();
}
