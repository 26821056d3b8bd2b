/*
 * Looks up on each call whether a staff row is an active administrator's, and checks the shape of
 * right codes.
 */
#include "server/rules/StaffGuard.h"

#include "server/rules/RuleContext.h"

bool StaffGuard::isAdministrator(const RuleContext &context, qint64 opId)
{
    return opId > 0 &&
           context
               .scalar(QStringLiteral(
                           "select 1 from aa_staff where staffid = ? and gly_flag = 1 and useflag = 0"),
                       {opId})
               .isValid();
}

bool StaffGuard::isWellFormedCode(const QString &code)
{
    if (code.size() != 7)
        return false;
    // Plain ASCII ranges, since QChar::isLetterOrNumber() would also accept Chinese characters and
    // full-width digits.
    for (const QChar c : code)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    return true;
}
