/*
 * Takes one picture of the batch import, finds or creates the goods record it belongs to and
 * stores the picture as that record's attachment. inputFile drives the steps: matchColumn reduces
 * the client's condition to a column name, goodsFor turns column and key into a goods id, and
 * AttachmentStore::add saves the file under that id. The order matters because goodsFor may insert
 * a row, so the checks of right, key, condition and file name come first. A refusal carries its
 * reason in msg with tbid "0", a success an empty msg and the attachment's id.
 */
#include "server/endpoints/InputFileEndpoints.h"

#include "core/numbers/PinyinInitials.h"
#include "server/endpoints/AttachmentStore.h"
#include "server/endpoints/BillNumbers.h"
#include "server/endpoints/EndpointContext.h"
#include "server/rules/WritePolicy.h"
#include "server/sql/ServerClock.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariantMap>

namespace {

JsonValue inputFileResult(const QString &msg, qint64 id)
{
    return JsonValue::object()
        .insert(QStringLiteral("msg"), msg)
        .insert(QStringLiteral("tbid"), QString::number(id));
}

EndpointOutcome inputFileRefused(const QString &msg)
{
    return EndpointContext::refused(inputFileResult(msg, 0));
}

} // namespace

void InputFileEndpoints::addTo(EndpointHandlers &handlers)
{
    handlers.insert(QStringLiteral("AA_InputFile"), [this](const JsonValue &r) { return inputFile(r); });
}

// The pattern's four names are the only values this can return, which is why goodsFor may place
// the result in its statement's text. For example, tablecode='O''Neil' with the key O'Neil passes:
// the doubled quote is reduced to one before the comparison.
std::optional<QString> InputFileEndpoints::matchColumn(const QString &checkcontent, const QString &key)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(tablecode|name|goodsmodal|barcode)\\s*=\\s*'((?:[^']|'')*)'\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(checkcontent);
    if (!m.hasMatch() || m.captured(2).replace(QStringLiteral("''"), QStringLiteral("'")) != key)
        return std::nullopt;
    // The match ignores case, so "TableCode" is brought to the spelling of the column here.
    return m.captured(1).toLower();
}

// Looks the key up first and inserts a record only when nothing is found. When several goods share
// the name or barcode, the lowest goodsid wins, so repeated pictures go to the same record.
std::optional<qint64> InputFileEndpoints::goodsFor(const QString &column, const QString &key, int addFlag,
                                                   qint64 opId, QString *why) const
{
    // The column is one of four known names; the key is bound.
    const QVariant found = m_context.scalar(
        QStringLiteral("select goodsid from aa_goods where %1 = ? order by goodsid limit 1").arg(column),
        {key});
    if (found.isValid())
        return found.toLongLong();
    // A new goods record carries the key as its name, and as its code when addflag is 0;
    // otherwise it is numbered as every other new goods record is.
    QString code = key;
    // With the key A1001, addFlag 0 gives both code and name A1001; addFlag 1 gives the next
    // number as the code and A1001 as the name.
    if (addFlag != 0) {
        const std::optional<QString> next =
            BillNumbers::next(m_context, QStringLiteral("产品资料"), QStringLiteral("SP"),
                              QStringLiteral("aa_goods"), QStringLiteral("tablecode"), opId, why);
        if (!next)
            return std::nullopt;
        code = *next;
    }
    // One clock reading serves both startdate and updatetime, so the two cannot fall on different
    // days around midnight.
    const QDateTime now = ServerClock::now();
    const QVariant opName =
        m_context.scalar(QStringLiteral("select name from aa_staff where staffid = ?"), {opId});
    QSqlQuery q(m_context.database());
    if (!m_context.exec(
            q,
            QStringLiteral("insert into aa_goods (tablecode, name, namecode, startdate, updatetime, "
                           "updateop) values (?, ?, ?, ?, ?, ?)"),
            {code, key, PinyinInitials(key), now.date().toString(QStringLiteral("yyyy-MM-dd")),
             now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), opName.toString()},
            why))
        return std::nullopt;
    // The id belongs to the insert just run on q, so it must be read before q is used for another
    // statement.
    return q.lastInsertId().toLongLong();
}

EndpointOutcome InputFileEndpoints::inputFile(const JsonValue &request)
{
    // The fallback of -1 is refused below, so editflag has to be sent as 0, while a left out
    // addflag counts as 1.
    const std::optional<qint64> editflag = EndpointContext::whole(request, "editflag", -1);
    const std::optional<qint64> fileflag = EndpointContext::whole(request, "fileflag", 0);
    const std::optional<qint64> addflag = EndpointContext::whole(request, "addflag", 1);
    // The operator is the session's, whatever the body says or leaves out.
    const std::optional<qint64> opId = m_context.caller().opId;
    if (!editflag || !fileflag || !addflag || !opId || *editflag != 0 || (*addflag != 0 && *addflag != 1))
        return inputFileRefused(QStringLiteral("请求参数错误！"));
    // The picture import's own right.
    if (!m_context.callerHolds(QStringLiteral("0101203")))
        return inputFileRefused(WritePolicy::rightRefusal({QStringLiteral("0101203")}));
    const QString key = EndpointContext::text(request, "checkuser");
    // Trimming serves only this test; the key is compared and stored with its spaces.
    if (key.trimmed().isEmpty())
        return inputFileRefused(QStringLiteral("图片名称中没有可匹配的内容！"));
    const std::optional<QString> column = matchColumn(EndpointContext::text(request, "checkcontent"), key);
    if (!column)
        return inputFileRefused(QStringLiteral("匹配条件错误！"));
    const QString name = EndpointContext::text(request, "filename").trimmed();
    QString why;
    // A bad file name is refused here, before goodsFor could create a goods record for it.
    if (!AttachmentStore::checkNewFileName(name, &why))
        return inputFileRefused(why);
    const std::optional<qint64> goodsId = goodsFor(*column, key, int(*addflag), *opId, &why);
    if (!goodsId)
        return inputFileRefused(why);
    // Both the master and the detail reference hold the goods id, which ties the attachment to the
    // record found or made above.
    const QVariantMap own = {{QStringLiteral("referbilltype"), 0},
                             {QStringLiteral("refermasterid"), *goodsId},
                             {QStringLiteral("referdetailid"), *goodsId}};
    const std::optional<qint64> id = AttachmentStore::add(
        m_context, name, EndpointContext::text(request, "filedata"), *fileflag == 1,
        EndpointContext::text(request, "fldname"), EndpointContext::text(request, "fldcontent"), own, &why);
    if (!id)
        return inputFileRefused(why);
    return EndpointContext::done(inputFileResult(QString(), *id));
}
