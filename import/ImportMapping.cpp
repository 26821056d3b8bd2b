/*
 * Matches field keys to sheet columns and trims cell text; the lookups only read what they are
 * given and keep no state.
 */
#include "import/ImportMapping.h"

#include "platform/sheet/SheetRows.h"

int ImportMapping::autoMatch(const QString &key, const QStringList &columns)
{
    // Key "*产品编号" matches a column named "*产品编号" or "产品编号"; of several matches the leftmost wins.
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i) == key || u'*' + columns.at(i) == key)
            return i;
    return -1;
}

QString ImportMapping::firstMissingRequired(const QList<Row> &rows)
{
    for (const Row &r : rows)
        if (r.key.contains(u'*') && r.column < 0)
            return r.key;
    return {};
}

QString ImportMapping::cellText(const SheetRows &sheet, int row, int column)
{
    const QString text = sheet.cell(row, column);
    const auto blank = [](QChar c) {
        return c.unicode() <= 0x20 || c.isSpace() || c.category() == QChar::Other_Control;
    };
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && blank(text.at(from)))
        ++from;
    while (to > from && blank(text.at(to - 1)))
        --to;
    // Inner blanks stay; a wholly blank cell leaves from equal to to and gives an empty text.
    return text.mid(from, to - from);
}
