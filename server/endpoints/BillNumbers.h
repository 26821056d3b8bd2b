#pragma once

#include <QDate>
#include <QString>

#include <optional>

class EndpointContext;

// Numbers bills and records by the rules of xt_billconfig, one row per kind (billtype
// "送货单", "收款单", "产品资料", "客户资料", "员工资料"): the kind's billmark, the
// department's own billmark when departmentlimit is set, the date part of codetype and
// the serial, joined by separator (the date's parts too when dateseparator is set). The
// serial is one more than the highest already used under the same leading text, at
// least startno, and as wide as startno. It runs on across dates, unless notype (当日
// 日期连续流水) is set: then it starts again with every new date part.
class BillNumbers
{
public:
    struct Rule
    {
        QString billmark;
        QString codetype = QStringLiteral("自定义");
        QString separator;
        QString startno = QStringLiteral("0001");
        bool dateseparator = false;
        bool notype = false;
        bool departmentlimit = false;
    };

    // The date part of a rule on a day: "", "2023", "2023-08", "08.2023", ...
    static QString datePart(const Rule &rule, const QDate &day);

    // The kind's rule; the defaults, with `fallbackMark`, when the kind has no row.
    static Rule rule(const EndpointContext &context, const QString &billType, const QString &fallbackMark);

    // The next free number of a kind for the column of a table, for a bill or record the
    // operator saves today (the server's clock). Nothing when the database fails.
    static std::optional<QString> next(const EndpointContext &context, const QString &billType,
                                       const QString &fallbackMark, const QString &table,
                                       const QString &column, qint64 opId, QString *why);
};
