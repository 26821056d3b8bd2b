#pragma once

#include "server/rules/EndpointOutcome.h"
#include "server/sql/SqlTranslator.h"

#include <QString>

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

    // Whether SQL text names the attachment table or view outside a string literal.
    static bool namesAttachments(QStringView fragment);
};
