#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class MemTable;

// The bill-number rules of one xt_billconfig row as the settings dialog keeps them: the
// accepted date parts and serial widths, and the example number shown beside the row. The
// server numbers the bills; the client only stores the rule and shows what it looks like.
class BillNumberRule
{
public:
    static const QStringList &codeTypes();  // "年" ... "自定义"
    static const QStringList &startNos();   // "01" ... "00000001"
    static const QStringList &separators(); // "", "-", "."

    // An unknown date part becomes "自定义", an unknown serial "0001".
    static QString normalizedCodeType(const QString &codeType);
    static QString normalizedStartNo(const QString &startNo);

    // The date part of the number on that day; empty for "自定义". The separator stands
    // inside the date only when dateSeparator is set.
    static QString datePart(const QString &codeType, const QString &separator, bool dateSeparator,
                            const QDate &day);
    // billmark + separator + [date part + separator] + startno.
    static QString example(const QString &billMark, const QString &codeType, const QString &separator,
                           const QString &startNo, bool dateSeparator, const QDate &day);

    // The before-post rule on the row being edited: codetype and startno made valid, the
    // example computed for today (Clock).
    static void applyToEditRow(MemTable &table);
};
