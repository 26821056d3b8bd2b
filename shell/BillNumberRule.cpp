/*
 * Checks the parts of a bill-number rule against fixed lists and builds a sample number from them.
 * applyToEditRow drives the rest: it reads the row, normalises the date type and serial, writes
 * both back and stores the sample that example assembles with datePart. Nothing here counts or
 * reserves a number.
 */
#include "shell/BillNumberRule.h"

#include "core/runtime/Clock.h"
#include "platform/data/MemTable.h"

const QStringList &BillNumberRule::codeTypes()
{
    static const QStringList list = {QStringLiteral("年"),     QStringLiteral("年月"),
                                     QStringLiteral("月年"),   QStringLiteral("年月日"),
                                     QStringLiteral("月日年"), QStringLiteral("自定义")};
    return list;
}

const QStringList &BillNumberRule::startNos()
{
    static const QStringList list = {QStringLiteral("01"),      QStringLiteral("001"),
                                     QStringLiteral("0001"),    QStringLiteral("00001"),
                                     QStringLiteral("000001"),  QStringLiteral("0000001"),
                                     QStringLiteral("00000001")};
    return list;
}

const QStringList &BillNumberRule::separators()
{
    static const QStringList list = {QString(), QStringLiteral("-"), QStringLiteral(".")};
    return list;
}

QString BillNumberRule::normalizedCodeType(const QString &codeType)
{
    return codeTypes().contains(codeType) ? codeType : QStringLiteral("自定义");
}

QString BillNumberRule::normalizedStartNo(const QString &startNo)
{
    // The match is on the exact text, so "1" is not read as a short serial but becomes "0001".
    return startNos().contains(startNo) ? startNo : QStringLiteral("0001");
}

// The order of the parts follows the type. For 5 March 2024 and "-", "月日年" gives "03-05-2024" with
// dateSeparator set and "03052024" without it.
QString BillNumberRule::datePart(const QString &codeType, const QString &separator, bool dateSeparator,
                                 const QDate &day)
{
    const QString yyyy = day.toString(QStringLiteral("yyyy"));
    const QString mm = day.toString(QStringLiteral("MM"));
    const QString dd = day.toString(QStringLiteral("dd"));
    const QString s = dateSeparator ? separator : QString();
    if (codeType == u"年")
        return yyyy;
    if (codeType == u"年月")
        return yyyy + s + mm;
    if (codeType == u"月年")
        return mm + s + yyyy;
    if (codeType == u"年月日")
        return yyyy + s + mm + s + dd;
    if (codeType == u"月日年")
        return mm + s + dd + s + yyyy;
    return QString();
}

QString BillNumberRule::example(const QString &billMark, const QString &codeType, const QString &separator,
                                const QString &startNo, bool dateSeparator, const QDate &day)
{
    const QString d = datePart(codeType, separator, dateSeparator, day);
    // Without a date one separator is enough: mark "A", "-" and "001" give "A-001". With "年月" in
    // March 2024 and no date separator the result is "A-202403-001".
    if (d.isEmpty())
        return billMark + separator + startNo;
    return billMark + separator + d + separator + startNo;
}

void BillNumberRule::applyToEditRow(MemTable &table)
{
    // A null field reads as empty text, which the normalising calls then replace with their
    // defaults.
    const auto text = [&table](const char *field) {
        const QVariant v = table.fieldValue(QLatin1String(field));
        return v.isNull() ? QString() : v.toString();
    };
    const QString codeType = normalizedCodeType(text("codetype"));
    const QString startNo = normalizedStartNo(text("startno"));
    table.setFieldValue(QStringLiteral("codetype"), codeType);
    table.setFieldValue(QStringLiteral("startno"), startNo);
    const bool dateSeparator = table.fieldValue(QStringLiteral("dateseparator")).toBool();
    // The sample uses the normalised values, so it agrees with the two fields just written.
    table.setFieldValue(QStringLiteral("example"), example(text("billmark"), codeType, text("separator"),
                                                           startNo, dateSeparator, Clock::today()));
}
