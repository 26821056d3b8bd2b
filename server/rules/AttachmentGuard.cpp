/*
 * Keeps attachment rows with bm set away from callers who lack the confidential right. Request
 * text that names the attachments is refused before its endpoint runs, while a read with the
 * attachments as its table is narrowed to the open rows, and a file name is looked up before the
 * file is served. These paths decide through mayReadConfidential(); the rebuilt views ask
 * policy_confidential() inside SQL instead, so that function must exist on the connection that
 * uses them.
 */
#include "server/rules/AttachmentGuard.h"

#include "server/rules/GuardedRead.h"
#include "server/rules/RuleContext.h"
#include "server/sql/RequestFragments.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {
const QString kConfidentialRight = QStringLiteral("0102702");

bool attachmentGuardIsName(const QString &word)
{
    // A schema prefix is cut off, so main.aa_picfile compares as aa_picfile; without a dot
    // lastIndexOf() gives -1 and the whole word stays.
    const QString name = word.mid(word.lastIndexOf(u'.') + 1);
    return name.compare(u"aa_picfile", Qt::CaseInsensitive) == 0 ||
           name.compare(u"v_aa_picfilelist", Qt::CaseInsensitive) == 0;
}

} // namespace

void AttachmentGuard::guard(const RuleContext &context, EndpointHandlers &handlers)
{
    for (auto it = handlers.begin(); it != handlers.end(); ++it) {
        EndpointHandler inner = it.value();
        // The wrapper holds context by reference, so the context must outlive the handlers; inner
        // is a copy because the map's entry is replaced by the wrapper that calls it.
        it.value() = [&context, inner](const JsonValue &request) {
            if (RequestFragments::any(request, AttachmentGuard::namesAttachments) &&
                !mayReadConfidential(context))
                return RuleContext::message(QStringLiteral("查询语句不能这样读取图文资料！"), false);
            return inner(request);
        };
    }
}

bool AttachmentGuard::mayReadConfidential(const RuleContext &context)
{
    return context.callerHolds(kConfidentialRight);
}

bool AttachmentGuard::namesAttachments(QStringView fragment)
{
    return fragment.contains(QLatin1String("picfile"), Qt::CaseInsensitive) &&
           GuardedRead::names(fragment, &attachmentGuardIsName);
}

bool AttachmentGuard::filterRead(const RuleContext &context, const SqlTranslator::ReadFragments &fragments,
                                 SqlTranslator::Read &read, QString *why)
{
    QString table;
    const GuardedRead::Use use = GuardedRead::use(fragments, &attachmentGuardIsName, &table);
    if (use == GuardedRead::Use::None || mayReadConfidential(context))
        return true;
    if (use == GuardedRead::Use::Elsewhere) {
        if (why)
            *why = QStringLiteral("查询语句不能这样读取图文资料！");
        return false;
    }
    // With p as the table the added condition is coalesce(p."bm", 0) = 0, so a row whose bm is
    // null counts as open.
    GuardedRead::narrow(read, QStringLiteral("coalesce(%1.\"bm\", 0) = 0").arg(table));
    return true;
}

bool AttachmentGuard::mayReadFile(const RuleContext &context, const QString &name)
{
    QStringList names = {name};
    if (name.startsWith(u"l_") || name.startsWith(u"s_"))
        names.append(name.mid(2));
    // A confidential match is only noted, because a later name may still have an open row: l_a.jpg
    // with a confidential row of its own is served when a.jpg has an open one.
    bool confidential = false;
    for (const QString &n : std::as_const(names)) {
        // An open row naming the file serves it; a file no row names is no attachment's.
        if (context
                .scalar(QStringLiteral("select 1 from aa_picfile where filename = ? and coalesce(bm, 0) = 0"),
                        {n})
                .isValid())
            return true;
        if (context.scalar(QStringLiteral("select 1 from aa_picfile where filename = ?"), {n}).isValid())
            confidential = true;
    }
    return !confidential || mayReadConfidential(context);
}

const QStringList &AttachmentGuard::shadowedViewNames()
{
    static const QStringList names = {QStringLiteral("v_aa_goodslist")};
    return names;
}

std::optional<QStringList> AttachmentGuard::shadowViews(const QSqlDatabase &db, QString *error)
{
    static const QRegularExpression head(QStringLiteral("^\\s*create\\s+view\\s+"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression picture(QStringLiteral("from\\s+aa_picfile\\s+p\\s+where\\s+"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QString &view : shadowedViewNames()) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select sql from sqlite_master where type = 'view' and name = ?"));
        q.addBindValue(view);
        QString sql = q.exec() && q.next() ? q.value(0).toString() : QString();
        // A missing view leaves sql empty and fails here like a changed one. Exactly one picture
        // match is required, since with none the rewritten view would carry no filter.
        if (!head.match(sql).hasMatch() || sql.count(picture) != 1) {
            if (error)
                *error = QStringLiteral("The view %1 does not read the attachments as expected").arg(view);
            return std::nullopt;
        }
        sql.replace(head, QStringLiteral("create temp view "));
        sql.replace(
            picture,
            QStringLiteral("from aa_picfile p where (coalesce(p.bm, 0) = 0 or policy_confidential()) and "));
        out.append(sql);
    }
    return out;
}
