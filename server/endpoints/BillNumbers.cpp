/*
 * Builds the next free number for a bill or record from its kind's rule row and the codes already
 * stored in the target column. next() loads the rule, puts mark, department and date together, and
 * reads the codes that share the leading text to find the highest serial. It then counts up from
 * there until a whole code is not in the table. Nothing is reserved: the number is taken only once
 * the caller has stored its row.
 */
#include "server/endpoints/BillNumbers.h"

#include "server/endpoints/EndpointContext.h"
#include "server/sql/ServerClock.h"
#include "server/sql/SqlTranslator.h"

#include <QSqlQuery>

namespace {
bool allDigits(QStringView s)
{
    // An empty text has no digits to convert, so it does not count as a number.
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Empty parts are dropped before joining, so a rule without a mark, department or date leaves no
// doubled or leading separator.
QString joined(const QStringList &parts, const QString &separator)
{
    QStringList nonEmpty;
    for (const QString &p : parts)
        if (!p.isEmpty())
            nonEmpty.append(p);
    return nonEmpty.join(separator);
}
} // namespace

QString BillNumbers::datePart(const Rule &rule, const QDate &day)
{
    const QString s = rule.dateseparator ? rule.separator : QString();
    const QString yyyy = day.toString(QStringLiteral("yyyy"));
    const QString mm = day.toString(QStringLiteral("MM"));
    const QString dd = day.toString(QStringLiteral("dd"));
    const QString &t = rule.codetype;
    if (t == u"年")
        return yyyy;
    if (t == u"年月")
        return yyyy + s + mm;
    if (t == u"月年")
        return mm + s + yyyy;
    if (t == u"年月日")
        return yyyy + s + mm + s + dd;
    if (t == u"月日年")
        return mm + s + dd + s + yyyy;
    // Any other codetype, the default 自定义 among them, gives no date, and the code is then only
    // head and serial.
    return {};
}

BillNumbers::Rule BillNumbers::rule(const EndpointContext &context, const QString &billType,
                                    const QString &fallbackMark)
{
    Rule r;
    r.billmark = fallbackMark;
    QSqlQuery q(context.database());
    // A failed query and a missing row end alike: the defaults with the fallback mark, and no
    // error for the caller.
    if (!context.exec(q,
                      QStringLiteral("select billmark, codetype, separator, startno, dateseparator, notype, "
                                     "departmentlimit from xt_billconfig where billtype = ? "
                                     "order by billconfigid limit 1"),
                      {billType}, nullptr) ||
        !q.next())
        return r;
    r.billmark = q.value(0).toString().trimmed();
    r.codetype = q.value(1).toString().trimmed();
    r.separator = q.value(2).toString();
    const QString start = q.value(3).toString().trimmed();
    // startno sets both the lowest serial and its width, so a text that is not all digits is
    // replaced by "0001".
    r.startno = allDigits(start) ? start : QStringLiteral("0001");
    r.dateseparator = q.value(4).toInt() != 0;
    r.notype = q.value(5).toInt() != 0;
    r.departmentlimit = q.value(6).toInt() != 0;
    return r;
}

std::optional<QString> BillNumbers::next(const EndpointContext &context, const QString &billType,
                                         const QString &fallbackMark, const QString &table,
                                         const QString &column, qint64 opId, QString *why)
{
    const Rule r = rule(context, billType, fallbackMark);
    QString department;
    if (r.departmentlimit && opId > 0)
        department = context
                         .scalar(QStringLiteral("select d.billmark from aa_staff s join aa_department d on "
                                                "d.departmentid = s.departmentid where s.staffid = ?"),
                                 {opId})
                         .toString()
                         .trimmed();
    const QString date = datePart(r, ServerClock::now().date());
    // The leading text the serial counts under: with the date unless it runs on.
    const QString head = joined({r.billmark, department}, r.separator);
    // With mark SH, separator "-", codetype 年月日 without dateseparator, on 2023-08-05: head is "SH"
    // and stem "SH-20230805". With notype the codes are searched under "SH-20230805-", otherwise
    // under "SH-", and skip is then 8 + 1 = 9 characters of date and separator.
    const QString stem = joined({head, date}, r.separator);
    const QString prefix = r.notype ? stem : head;
    const QString lead = prefix.isEmpty() ? QString() : prefix + r.separator;
    // What stands between the leading text and the serial when the serial runs on.
    const qsizetype skip = !r.notype && !date.isEmpty() ? date.size() + r.separator.size() : 0;

    const QString t = SqlTranslator::quoteName(table);
    const QString c = SqlTranslator::quoteName(column);
    QSqlQuery q(context.database());
    // substr compares the text literally, where LIKE would read % or _ in a mark as wildcards. An
    // empty lead compares '' with '' and so reads every code that is not NULL.
    if (!context.exec(q, QStringLiteral("select %1 from %2 where substr(%1, 1, ?) = ?").arg(c, t),
                      {lead.size(), lead}, why))
        return std::nullopt;
    qint64 highest = 0;
    while (q.next()) {
        const QString code = q.value(0).toString();
        // A code that ends before the serial's place has nothing to count.
        if (code.size() <= lead.size() + skip)
            continue;
        const QStringView serial = QStringView(code).mid(lead.size() + skip);
        // Eighteen digits still fit a qint64. Longer serials and those with other characters, such
        // as a number typed by hand, are passed over.
        if (allDigits(serial) && serial.size() <= 18)
            highest = std::max(highest, serial.toLongLong());
    }
    qint64 serial = std::max(highest + 1, r.startno.toLongLong());
    const QString body = joined({head, date}, r.separator);
    const QString first = body.isEmpty() ? QString() : body + r.separator;
    for (;; ++serial) {
        // The width is a minimum filled with zeros: with startno "0001", 8 becomes "0008" and
        // 10000 keeps its five digits.
        const QString code = first + QStringLiteral("%1").arg(serial, int(r.startno.size()), 10, QChar(u'0'));
        const QVariant taken =
            context.scalar(QStringLiteral("select 1 from %1 where %2 = ? limit 1").arg(t, c), {code});
        if (!taken.isValid())
            return code;
    }
}
