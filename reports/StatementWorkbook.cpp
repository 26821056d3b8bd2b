/*
 * Turns report rows held as text into an .xlsx statement with libxlsxwriter. Write first settles
 * what holds for the whole file: headers, text columns, period, footer and the places of the
 * figures from FindFigures. It then fills sheet after sheet from one running cursor over the rows,
 * taking each body cell's look from bodyLook through the StatementFormats cache. SheetCount and
 * Write both rest on kFixedRows, so the row layout and that constant must change together. Success
 * is reported only after workbook_close.
 */
#include "reports/StatementWorkbook.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QLocale>

#include <xlsxwriter.h>

#include <cmath>

namespace {
const char *const kStatementFont = "宋体";

// One cell's look; the workbook keeps one format per distinct look.
struct StatementLook
{
    int size = 10;
    bool bold = false;
    bool border = false;
    bool thickTop = false;
    QString numberFormat;

    // Each field that changes the look must be in the key, or two looks would share one format. A
    // bordered text cell gives "10|0|1|0|@". numberFormat is filled in last, so that a % in it is
    // not taken for a placeholder.
    QString key() const
    {
        return QStringLiteral("%1|%2|%3|%4|%5")
            .arg(size)
            .arg(bold)
            .arg(border)
            .arg(thickTop)
            .arg(numberFormat);
    }
};

// Caches the formats by look key. The workbook owns them, so the pointers hold only until
// workbook_close.
class StatementFormats
{
public:
    explicit StatementFormats(lxw_workbook *workbook) : m_workbook(workbook) {}
    lxw_format *get(const StatementLook &look)
    {
        const QString key = look.key();
        if (lxw_format *f = m_formats.value(key))
            return f;
        lxw_format *f = workbook_add_format(m_workbook);
        format_set_font_name(f, kStatementFont);
        format_set_font_size(f, look.size);
        if (look.bold)
            format_set_bold(f);
        format_set_align(f, LXW_ALIGN_CENTER);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (look.border)
            format_set_border(f, LXW_BORDER_THIN);
        // Set after the border, which covers all four sides and would undo the thicker top.
        if (look.thickTop)
            format_set_top(f, LXW_BORDER_MEDIUM);
        if (!look.numberFormat.isEmpty())
            format_set_num_format(f, look.numberFormat.toUtf8().constData());
        m_formats.insert(key, f);
        return f;
    }
    // The default format of a text column, without font or border; made on first use and shared by
    // the sheets.
    lxw_format *textColumn()
    {
        if (!m_text) {
            m_text = workbook_add_format(m_workbook);
            format_set_num_format(m_text, "@");
        }
        return m_text;
    }

private:
    lxw_workbook *m_workbook;
    QHash<QString, lxw_format *> m_formats;
    lxw_format *m_text = nullptr;
};

// A text that reads as a number, in C form.
bool statementNumber(const QString &text, double *value)
{
    // Surrounding blanks keep a value text, and "nan" or "inf" may parse but fail the finite test,
    // as a cell cannot hold them. On false *value is left alone, so callers preset it to 0.
    if (text.isEmpty() || text.trimmed() != text)
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

QString statementCellText(const QString &text)
{
    QString out = text;
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    return out;
}
} // namespace

StatementWorkbook::Figures StatementWorkbook::FindFigures(const QVector<Column> &columns)
{
    const auto byField = [&columns](const char *field) {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].field.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    // Columns of no known field are found by the caption they usually carry.
    const auto byCaption = [&columns](const char16_t *caption) {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].field.isEmpty() && columns[i].caption == QString::fromUtf16(caption))
                return i;
        return -1;
    };
    // The field wins wherever it stands. The caption counts only for a column with an empty field,
    // so some other field captioned 金额 is not taken for the amount.
    const auto find = [&](const char *field, const char16_t *caption) {
        const int i = byField(field);
        return i >= 0 ? i : byCaption(caption);
    };
    Figures f;
    f.qty = find("qty", u"数量");
    f.amount = find("amt", u"金额");
    // newprice already has the discount in it, so disc is looked up only beside the plain price;
    // using both would discount twice.
    f.price = byField("newprice");
    if (f.price < 0) {
        f.price = find("price", u"单价");
        f.disc = byField("disc");
    }
    f.tax = byField("taxamt");
    for (int i = 0; i < columns.size(); ++i) {
        const QString &field = columns[i].field;
        const bool amountField = field.compare(QLatin1String("amt"), Qt::CaseInsensitive) == 0 ||
                                 field.compare(QLatin1String("costamt"), Qt::CaseInsensitive) == 0 ||
                                 field.compare(QLatin1String("profit"), Qt::CaseInsensitive) == 0 ||
                                 field.compare(QLatin1String("taxamt"), Qt::CaseInsensitive) == 0;
        // The amount may have been found by caption, with no field to match, so its index is
        // tested too.
        if (amountField || i == f.amount)
            f.totals.append(i);
    }
    return f;
}

QString StatementWorkbook::ExcelColumnName(int n)
{
    QString name;
    while (n > 0) {
        // The letters have no zero, hence the n - 1. For 28, 27 % 26 = 1 gives B, then n = 27 / 26
        // = 1 gives A: "AB".
        name.prepend(QChar(u'A' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return name;
}

QString StatementWorkbook::DayText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy年MM月dd日"));
}

QStringList StatementWorkbook::HeaderCaptions(const QVector<Column> &columns)
{
    QStringList out;
    for (const Column &c : columns)
        out.append(c.caption);
    if (!out.isEmpty() && out.first() == QLatin1String("ID"))
        out.first() = QStringLiteral("[ID]");
    return out;
}

bool StatementWorkbook::IsTextColumn(const QString &caption)
{
    static const QStringList words = {QStringLiteral("号"),   QStringLiteral("名称"), QStringLiteral("条码"),
                                      QStringLiteral("规格"), QStringLiteral("备注"), QStringLiteral("说明"),
                                      QStringLiteral("摘要"), QStringLiteral("时间"), QStringLiteral("日期"),
                                      QStringLiteral("描述"), QStringLiteral("属性"), QStringLiteral("电话")};
    // A part of the caption is enough: 单号 matches through 号. Values in such columns are not parsed
    // as numbers, so a code like 0012 keeps its zeros.
    for (const QString &w : words)
        if (caption.contains(w))
            return true;
    return false;
}

int StatementWorkbook::SheetCount(int rows, int sheetRowLimit)
{
    // At least 1, so a limit of 10 or less cannot lead to a division by zero.
    const int capacity = std::max(1, sheetRowLimit - kFixedRows);
    // Rounds up, with one sheet even for no rows. At the default limit a sheet takes 1048566
    // lines, and one line more needs 2 sheets.
    return std::max(1, (rows + capacity - 1) / capacity);
}

bool StatementWorkbook::Write(const Data &data, const QString &fileName, QString *error,
                              const std::function<void(const QString &)> &progress, int sheetRowLimit)
{
    const auto say = [&progress](const char16_t *text) {
        if (progress)
            progress(QString::fromUtf16(text));
    };
    const int c = int(data.columns.size());
    if (c == 0) {
        if (error)
            *error = QStringLiteral("没有可导出的列！");
        return false;
    }
    const QByteArray path = QFile::encodeName(fileName);
    lxw_workbook_options options = {};
    options.constant_memory = LXW_FALSE;
    lxw_workbook *workbook = workbook_new_opt(path.constData(), &options);
    if (!workbook) {
        if (error)
            *error = QStringLiteral("无法创建文件：") + fileName;
        return false;
    }
    StatementFormats formats(workbook);
    say(u"导出列名开始......");
    const QStringList header = HeaderCaptions(data.columns);
    QVector<bool> textColumn(c);
    for (int i = 0; i < c; ++i)
        textColumn[i] = IsTextColumn(data.columns[i].caption);
    say(u"导出数据开始......");

    // Only the span the report was filtered by; a report of every date has none.
    const QString period = data.from.isValid() && data.to.isValid()
                               ? DayText(data.from) + u'-' + DayText(data.to) + QStringLiteral(" 对账单")
                               : QStringLiteral("对账单");
    // Always six entries, as value() gives an empty text for a missing account line. kFixedRows
    // counts these six rows, so another entry here has to raise it.
    const QStringList footer = {QStringLiteral("审核:") + QString(26, u' ') + QStringLiteral("制表:") +
                                    data.opName,
                                data.texts.AccountLines.value(0),
                                data.texts.AccountLines.value(1),
                                data.texts.AccountLines.value(2),
                                data.texts.ContactLine,
                                QString(7, u' ') + data.texts.IssuerName + QString(26, u' ') +
                                    QStringLiteral("做账日期:") + DayText(data.today)};
    const int capacity = std::max(1, sheetRowLimit - kFixedRows);
    const int sheets = SheetCount(int(data.rows.size()), sheetRowLimit);
    const int last = c - 1; // 0-based last column
    const Figures fig = FindFigures(data.columns);
    // The line formula makes the amount of its quantity and price, (discount) and tax.
    const bool formulas = data.kind == 0 && fig.qty >= 0 && fig.price >= 0 && fig.amount >= 0 &&
                          fig.amount != fig.qty && fig.amount != fig.price;
    const auto letters = [](int col) { return ExcelColumnName(col + 1); };
    QVector<bool> totalled(c);
    for (int i : fig.totals)
        totalled[i] = true;

    // Runs on across the sheets: with a limit of 15 the capacity is 5, and 12 rows go out as 5, 5
    // and 2.
    int cursor = 0;
    for (int k = 1; k <= sheets; ++k) {
        const QByteArray name = (QStringLiteral("数据表") + QString::number(k)).toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(workbook, name.constData());
        if (!ws)
            break;
        say(u"表格样式开始......");
        const int lines = std::min(capacity, int(data.rows.size()) - cursor);
        // 0-based rows: 0 title, 1 period, 2 header, 3 .. 3+lines-1 data, then totals.
        const int totalsRow = 3 + lines;
        // With 5 lines the data fills rows 3 to 7, the totals row is 8 and the footer takes 9 to
        // 14, 15 rows in all.
        const int firstFooter = totalsRow + 1;

        // Pixels become character widths by whole division: 85 gives 8 + 4 = 12.
        for (int i = 0; i < c; ++i)
            worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), data.columns[i].width / 10 + 4,
                                 textColumn[i] ? formats.textColumn() : nullptr);

        // Title and period.
        StatementLook titleLook;
        titleLook.size = 18;
        titleLook.bold = true;
        const QByteArray title = data.title.toUtf8();
        const QByteArray periodText = period.toUtf8();
        for (int r = 0; r < 2; ++r) {
            const QByteArray &text = r == 0 ? title : periodText;
            // libxlsxwriter refuses to merge a single cell, so a one-column statement writes the
            // text plainly.
            if (c > 1)
                worksheet_merge_range(ws, lxw_row_t(r), 0, lxw_row_t(r), lxw_col_t(last), text.constData(),
                                      formats.get(titleLook));
            else
                worksheet_write_string(ws, lxw_row_t(r), 0, text.constData(), formats.get(titleLook));
            worksheet_set_row(ws, lxw_row_t(r), 22.2, nullptr);
        }

        // The look of a body cell at a 0-based row and column.
        const auto bodyLook = [&](int row, int col) {
            StatementLook look;
            look.border = true;
            look.thickTop = row == 2;
            // The sum format takes in the header and totals rows; the price format stops before
            // the totals. Both go ahead of the text mark @, which is set only when no number
            // format was.
            if (totalled[col] && row >= 2 && row <= totalsRow)
                look.numberFormat = QStringLiteral("#,##0.00");
            else if (col == fig.price && row >= 2 && row < totalsRow)
                look.numberFormat = QStringLiteral("#,##0.0000;[Red]-#,##0.0000");
            if (row == totalsRow || (col == fig.amount && row >= 3 && row <= totalsRow)) {
                look.size = 12;
                look.bold = true;
            }
            if (textColumn[col] && look.numberFormat.isEmpty())
                look.numberFormat = QStringLiteral("@");
            return look;
        };

        // Header.
        for (int i = 0; i < c; ++i)
            worksheet_write_string(ws, 2, lxw_col_t(i), header[i].toUtf8().constData(),
                                   formats.get(bodyLook(2, i)));
        worksheet_set_row(ws, 2, 19.1, nullptr);

        // Data lines; each column's sum of what its cells show, for the totals' cached values.
        QVector<double> sums(c, 0.0);
        for (int l = 0; l < lines; ++l, ++cursor) {
            const QStringList &values = data.rows[cursor];
            const int row = 3 + l;
            // A column that is absent, empty or not a number counts as 0, as a blank cell does in
            // the formula.
            const auto numberAt = [&values](int col) {
                double v = 0;
                return col >= 0 && statementNumber(values.value(col), &v) ? v : 0.0;
            };
            for (int i = 0; i < c; ++i) {
                lxw_format *f = formats.get(bodyLook(row, i));
                const QString text = statementCellText(values.value(i));
                double number = 0;
                double computed = 0;
                QString formula;
                // Quantity 3, price 2.5, discount 0.9 and tax 0.5 in C to F of sheet row 4 give
                // =SUM(C4*D4*E4)+F4, computed as 6.75 + 0.5 = 7.25. A stored 7.25 keeps the
                // formula; a stored 7 is 0.25 off and drops it.
                if (formulas && i == fig.amount) {
                    const QString r = QString::number(row + 1);
                    formula = QStringLiteral("=SUM(") + letters(fig.qty) + r + u'*' + letters(fig.price) + r;
                    computed = numberAt(fig.qty) * numberAt(fig.price);
                    if (fig.disc >= 0) {
                        formula += u'*' + letters(fig.disc) + r;
                        computed *= numberAt(fig.disc);
                    }
                    formula += u')';
                    if (fig.tax >= 0) {
                        formula += u'+' + letters(fig.tax) + r;
                        computed += numberAt(fig.tax);
                    }
                    // A line whose amount its shown columns do not make (a discount, tax or
                    // area not among them) keeps the stored amount: the sheet never shows
                    // another figure than the report.
                    double stored = 0;
                    // A smaller difference, such as 10.004 against 10.00, passes as rounding and
                    // keeps the formula.
                    if (statementNumber(text, &stored) && std::abs(computed - stored) >= 0.005)
                        formula.clear();
                }
                if (!formula.isEmpty()) {
                    // The cell's cached result and sums take the same figure, so the cached total
                    // agrees with the lines above it.
                    worksheet_write_formula_num(ws, lxw_row_t(row), lxw_col_t(i),
                                                formula.toUtf8().constData(), f, computed);
                    sums[i] += computed;
                } else if (!textColumn[i] && statementNumber(text, &number)) {
                    // Besides formula results, only cells written as numbers enter sums, since SUM
                    // passes over text cells too.
                    worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(i), number, f);
                    sums[i] += number;
                } else if (text.isEmpty()) {
                    // Written rather than skipped, so that an empty cell still gets its border.
                    worksheet_write_blank(ws, lxw_row_t(row), lxw_col_t(i), f);
                } else {
                    worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(i), text.toUtf8().constData(), f);
                }
            }
            worksheet_set_row(ws, lxw_row_t(row), 19.1, nullptr);
        }

        // Totals: "合计：" in A, the sum under each amount column.
        for (int i = 0; i < c; ++i) {
            lxw_format *f = formats.get(bodyLook(totalsRow, i));
            if (i == 0)
                worksheet_write_string(ws, lxw_row_t(totalsRow), 0, "合计：", f);
            else if (totalled[i] && lines > 0) {
                // totalsRow is 0-based and so equals the 1-based number of the last data row: 5
                // lines give =SUM(F4:F8). With no lines the range would be F4:F3 and take in the
                // total's own cell, hence the test for lines.
                const QByteArray formula = (QStringLiteral("=SUM(") + letters(i) + u'4' + u':' + letters(i) +
                                            QString::number(totalsRow) + u')')
                                               .toUtf8();
                worksheet_write_formula_num(ws, lxw_row_t(totalsRow), lxw_col_t(i), formula.constData(), f,
                                            sums[i]);
            } else
                worksheet_write_blank(ws, lxw_row_t(totalsRow), lxw_col_t(i), f);
        }
        worksheet_set_row(ws, lxw_row_t(totalsRow), 19.1, nullptr);

        // Sign-off, accounts, contact and issuer.
        StatementLook footerLook;
        footerLook.size = 12;
        footerLook.bold = true;
        footerLook.border = true;
        for (int f = 0; f < footer.size(); ++f) {
            const int row = firstFooter + f;
            const QByteArray text = footer[f].toUtf8();
            if (c > 1)
                worksheet_merge_range(ws, lxw_row_t(row), 0, lxw_row_t(row), lxw_col_t(last),
                                      text.constData(), formats.get(footerLook));
            else
                worksheet_write_string(ws, lxw_row_t(row), 0, text.constData(), formats.get(footerLook));
            worksheet_set_row(ws, lxw_row_t(row), f == 0 ? 33 : 21, nullptr);
        }
        worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);
        say(u"表格样式完成......");
    }
    // The .xlsx file is written only here, so a path that cannot be opened shows up in this
    // result. The call frees the workbook on failure too; neither it nor its formats may be used
    // afterwards.
    const lxw_error result = workbook_close(workbook);
    if (result != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(result));
        return false;
    }
    say(u"导出数据结束......");
    return true;
}
