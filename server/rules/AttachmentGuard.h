#pragma once

#include "server/rules/EndpointOutcome.h"
#include "server/sql/SqlTranslator.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

class RuleContext;

// Confidential attachments (bm set) are for administrators and for operators granted
// "0102702" only, whichever endpoint asks: a read of the attachment list leaves them out
// for anyone else, their files and small copies are not served to them, and no other
// fragment of theirs may name the attachments (a yes/no condition would spell a name out).
class AttachmentGuard
{
public:
    // Wraps every handler in the check on fragments that name the attachments.
    static void guard(const RuleContext &context, EndpointHandlers &handlers);

    static bool mayReadConfidential(const RuleContext &context);

    // For AA_GetPackData: narrows a read of the attachments (aa_picfile or the gallery's
    // view v_aa_picfilelist, as the one table of the read with an optional alias) to the
    // open ones; false with *why when another fragment names them.
    static bool filterRead(const RuleContext &context, const SqlTranslator::ReadFragments &fragments,
                           SqlTranslator::Read &read, QString *why);

    // Whether an attachment file may be served: a file that only confidential rows name
    // (also as its "l_" / "s_" copy) is refused to a caller without the right.
    static bool mayReadFile(const RuleContext &context, const QString &name);

    // The views that carry an attachment's stored name (the goods list's default picture),
    // made again as temporary views of the connection that shadow them: a confidential
    // file's name shows only where policy_confidential() holds. Nothing, and *error, when a
    // view no longer reads the attachments as expected.
    static std::optional<QStringList> shadowViews(const QSqlDatabase &db, QString *error);
    static const QStringList &shadowedViewNames();

    // Whether SQL text names the attachment table or view outside a string literal.
    static bool namesAttachments(QStringView fragment);
};
