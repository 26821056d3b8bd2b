/*
 * Builds the two kinds of reply a rule gives a user: a JSON message and the sentence for a failed
 * statement.
 */
#include "server/rules/RuleContext.h"

EndpointOutcome RuleContext::message(const QString &msg, bool ok)
{
    return {JsonValue::object().insert(QStringLiteral("msg"), msg), ok};
}

QString RuleContext::failure(const QString &what, const QString &detail)
{
    // Without a detail the text goes back as it is, with no log entry and no closing mark.
    if (detail.isEmpty())
        return what;
    qWarning("delivery-server: %s: %s", qPrintable(what), qPrintable(detail));
    struct Known
    {
        const char *text;
        const char *words;
    };
    static const Known known[] = {
        {"UNIQUE constraint failed", "数据重复，不能保存"},
        {"NOT NULL constraint failed", "必填的内容为空"},
        {"FOREIGN KEY constraint failed", "数据仍被引用或引用的数据不存在"},
        {"CHECK constraint failed", "数据不符合要求"},
        {"interrupted", "操作超时，已被终止"},
        {"database is locked", "数据库忙，请稍后再试"},
        {"string or blob too big", "数据太长"},
        {"datatype mismatch", "数据类型不对"},
    };
    // The first match wins: "UNIQUE constraint failed: t.c" turns 删除失败 into 删除失败：数据重复，不能保存！; an
    // unknown error leaves only the first part.
    for (const Known &k : known)
        if (detail.contains(QLatin1String(k.text), Qt::CaseInsensitive))
            return what + QStringLiteral("：") + QString::fromUtf8(k.words) + QStringLiteral("！");
    return what + QStringLiteral("！");
}
