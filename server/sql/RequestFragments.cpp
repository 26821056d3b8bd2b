/*
 * Runs a caller's test over the strings of a request and stops at the first one that passes. A
 * string member is tested only under a listed key, compared case-sensitively, while an array's
 * strings are tested under any key.
 */
#include "server/sql/RequestFragments.h"

#include "platform/json/JsonValue.h"

#include <QStringList>

namespace {
bool requestFragmentsKey(const QString &key)
{
    static const QStringList keys = {
        QStringLiteral("fldname"),       QStringLiteral("fldcontent"),       QStringLiteral("condition"),
        QStringLiteral("sort"),          QStringLiteral("checkid"),          QStringLiteral("checkfld"),
        QStringLiteral("masterfldname"), QStringLiteral("masterfldcontent"), QStringLiteral("condition1"),
        QStringLiteral("condition2"),    QStringLiteral("condition3")};
    return keys.contains(key);
}
} // namespace

bool RequestFragments::any(const JsonValue &request, const std::function<bool(const QString &)> &test)
{
    for (const auto &m : request.members()) {
        if (m.value.isString()) {
            if (requestFragmentsKey(m.key) && test(m.value.text()))
                return true;
        } else if (m.value.isArray()) {
            // Looks one level deep: strings standing directly in the array are tested; numbers,
            // objects and nested arrays are passed over.
            for (int i = 0; i < m.value.size(); ++i)
                if (m.value.at(i).isString() && test(m.value.at(i).text()))
                    return true;
        }
    }
    return false;
}
