/*
 * Builds a sheet's rows from single cells while keeping an estimate of the memory they take. set()
 * cleans each text, checks the area spanned and charges the cost before it stores anything. The
 * first failure stays in m_error, and from then on set() and charge() return false.
 */
#include "platform/sheet/SheetRowsBuilder.h"

#include <algorithm>

bool SheetRowsBuilder::fail(const QString &why)
{
    if (m_error.isEmpty())
        m_error = why;
    return false;
}

bool SheetRowsBuilder::charge(qint64 bytes)
{
    if (!m_error.isEmpty())
        return false;
    m_bytes += bytes;
    if (m_bytes > m_limits.maxTextBytes)
        return fail(QStringLiteral("文件内容过大，超出可读取的范围。"));
    return true;
}

bool SheetRowsBuilder::clean(QString &text)
{
    const auto lone = [&text](qsizetype i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate())
            return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
        return c.isLowSurrogate() && (i == 0 || !text.at(i - 1).isHighSurrogate());
    };
    // Looks for the first fault before copying, so a text without one is left as it is.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).unicode() != 0 && !lone(i))
        ++i;
    if (i == text.size())
        return false;
    QString out = text.left(i);
    out.reserve(text.size());
    for (; i < text.size(); ++i) {
        if (text.at(i).unicode() == 0)
            continue;
        // lone() looks at the old text, not at `out`: D83D 0000 DE00 becomes two U+FFFD, and
        // dropping the NUL does not join the halves into a pair.
        out += lone(i) ? QChar(QChar::ReplacementCharacter) : text.at(i);
    }
    text = out;
    return true;
}

bool SheetRowsBuilder::set(int row, int column, QString text)
{
    if (!m_error.isEmpty())
        return false;
    if (text.isEmpty())
        return true;
    if (row < 0 || column < 0)
        return fail(QStringLiteral("文件已损坏：单元格位置无效。"));
    if (clean(text)) {
        if (!charge(16))
            return false;
        m_rows.cleanedCells.append({row, column});
    }
    // A text of nothing but NULs is empty by now: its cell is noted as cleaned but takes no place
    // in the rows.
    if (text.isEmpty())
        return true;
    const qint64 rows = std::max<qint64>(m_rows.rows.size(), qint64(row) + 1);
    const qint64 columns = std::max<qint64>(m_rows.columnCount, qint64(column) + 1);
    if (rows * columns > m_limits.maxCells)
        return fail(QStringLiteral("工作表过大（%1 行 × %2 列），超出可读取的范围。").arg(rows).arg(columns));
    // A row costs its list header, each cell slot its string header.
    const qint64 width = row < m_rows.rows.size() ? m_rows.rows.at(row).size() : 0;
    // For "ab" at row 0, column 2 of an empty sheet: 32 + 4 for the text, 24 for one new row and 8
    // * 3 for its slots, 84 in all.
    qint64 cost = costOf(text) + 24 * (rows - m_rows.rows.size());
    if (column >= width)
        cost += 8 * (qint64(column) + 1 - width);
    if (!charge(cost))
        return false;
    m_rows.rows.resize(rows);
    QStringList &cells = m_rows.rows[row];
    // A row is most often as wide as the rows before it: one allocation, not one per growth.
    if (cells.isEmpty())
        cells.reserve(std::max<qint64>(m_rows.columnCount, qint64(column) + 1));
    if (cells.size() == column) {
        cells.append(std::move(text));
    } else {
        // A gap is filled with empty strings; a cell set twice keeps the later text.
        if (cells.size() < column)
            cells.resize(column + 1);
        cells[column] = std::move(text);
    }
    m_rows.columnCount = int(columns);
    return true;
}

SheetRows SheetRowsBuilder::take()
{
    SheetRows out = std::move(m_rows);
    m_rows = {};
    m_bytes = 0;
    return out;
}
