/*
 * Sends unusable bodies to a list of endpoints and checks that each reply keeps its shape, that
 * refusals carry a message and that the stored data stays as it was. Each body goes out as raw
 * bytes, past the client's request classes, which could not build most of them. resultOf unwraps a
 * reply and checks its form on the way, while snapshot, taken before and after the whole run,
 * shows whether anything was written.
 */
#include "platform/json/JsonReader.h"
#include "platform/json/JsonWriter.h"
#include "tests/integration/EndpointFixture.h"

// Whatever a body holds, every endpoint answers a reply of the client's shape, refuses
// what it cannot take with a msg, and changes nothing.
namespace {

const char *const kEndpoints[] = {
    "AA_GetLoginData", "XT_LoginUser", "XT_LoginPWD",  "XT_GetUserInfo", "AA_Insert1",      "AA_Update1",
    "AA_Delete1",      "AA_EditBill",  "AA_EditMulit", "AA_Tree1",       "AA_YesNoDelBill", "AA_GetFile",
    "AA_PostFile",     "XT_Refresh",   "XT_BakMyData", "XT_Warn",        "XT_ColCfg",       "XT_ColCopy",
    "PR_Print",        "PR_File",      "PR_Warn",
};
// These read no keys of their own (or none they need): an empty body is a good one.
const QStringList kWithoutKeys = {"XT_GetUserInfo", "XT_Warn", "PR_Warn"};
// Accepted only for the empty object. With wrong values under their keys these endpoints must
// refuse like the others.
const QStringList kEmptyIsFine = {"AA_GetLoginData", "XT_BakMyData", "PR_Print"};

// Every generated body carries all of these keys, so an endpoint meets a bad value under each
// listed key it reads. Keys of a new endpoint belong here too, or its handling of bad values goes
// untested.
const char *const kKeys[] = {
    "loginflag",     "accountid",   "opid",          "loadflag",
    "condition",     "loginguid",   "loginstatus",   "oldopid",
    "newopid",       "pwd",         "editflag",      "oldpwd",
    "newpwd",        "tbname",      "fldname",       "fldcontent",
    "repeat",        "tbid",        "billflag",      "billid",
    "referbillid",   "checkid",     "checkfld",      "modalflag",
    "updateflag",    "masterpk",    "masterfldname", "masterfldcontent",
    "passflag",      "tbcnt",       "picfilecnt",    "m_tbid",
    "treeflag",      "keyid",       "parentid",      "tbcode",
    "proflag",       "fileflag",    "fileuid",       "filedata",
    "filename",      "refreshflag", "gridname",      "rowcnt",
    "souid",         "flag",        "flag1",         "flag2",
    "printfile",     "qty",         "curno",         "defaultstyle",
    "detailtbname0", "insertcnt0",  "insertdata0",   "editcnt0",
    "delcnt0",
};

class EndpointShapes : public EndpointFixture
{
protected:
    // Returns the first object of the array held by the root's first member, whatever that member
    // is called. Any other shape gives nullopt, which the callers treat as a fatal failure.
    std::optional<JsonValue> resultOf(const QString &endpoint, const QByteArray &body)
    {
        const HttpClient::Result r = server.post(endpoint + u'/', body);
        EXPECT_TRUE(r.ok) << endpoint.toStdString();
        // Without the cast, bytes above 0x7F would be negative where char is signed and would pass
        // the comparison. The break limits this to one failure per reply.
        for (char c : r.body)
            if (static_cast<unsigned char>(c) > 0x7E) {
                ADD_FAILURE() << "not ASCII: " << endpoint.toStdString();
                break;
            }
        const std::optional<JsonValue> root = JsonReader::parseUtf8(r.body);
        if (!root || !root->isObject() || root->members().empty())
            return std::nullopt;
        const JsonValue &array = root->members().front().value;
        if (!array.isArray() || array.size() < 1 || !array.at(0).isObject())
            return std::nullopt;
        return array.at(0);
    }
    // Row counts reveal inserts and deletes, and the joined hashes reveal a changed password,
    // which leaves the counts alone. xt_log is not among the tables, since a backup adds a row
    // there.
    QStringList snapshot() const
    {
        QStringList counts;
        for (const char *t :
             {"aa_staff", "aa_goods", "aa_goodstype", "ss_sale", "ss_saledetail", "xt_accountset",
              "aa_stafflvcfg", "xt_filestore", "xt_printcfg", "aa_picfile", "aa_department"})
            counts.append(QString::number(count(QStringLiteral("select count(*) from ") + QLatin1String(t))));
        // coalesce keeps a staff row without a hash in the list as empty text; group_concat would
        // otherwise skip the null.
        counts.append(scalar(QStringLiteral("select group_concat(coalesce(pwdhash, ''), ',') from aa_staff"))
                          .toString());
        return counts;
    }
};

TEST_F(EndpointShapes, EveryEndpointAnswersInShapeAndRefusesBadBodies)
{
    JsonValue objects = JsonValue::object();
    JsonValue arrays = JsonValue::object();
    JsonValue huge = JsonValue::object();
    for (const char *k : kKeys) {
        objects.insert(QLatin1String(k), JsonValue::object());
        arrays.insert(QLatin1String(k), JsonValue::array().append(JsonValue::number(1)));
        // 1e400 is valid JSON but beyond the range of a double, which ends near 1.8e308. It is
        // therefore written from text and not from a number.
        huge.insert(QLatin1String(k), JsonValue::numberText(QStringLiteral("1e400")));
    }
    // The empty object has to stay first, because the loop recognises it by index 0.
    const QList<QByteArray> bodies = {
        "{}",
        JsonWriter::write(objects),
        JsonWriter::write(arrays),
        JsonWriter::write(huge),
    };
    const QStringList before = snapshot();
    for (const char *e : kEndpoints) {
        const QString endpoint = QLatin1String(e);
        for (int i = 0; i < bodies.size(); ++i) {
            const std::optional<JsonValue> result = resultOf(endpoint, bodies[i]);
            ASSERT_TRUE(result) << e << " body " << i;
            const JsonValue *msg = result->find(QStringLiteral("msg"));
            if (kWithoutKeys.contains(endpoint) || (i == 0 && kEmptyIsFine.contains(endpoint)))
                continue;
            ASSERT_TRUE(msg) << e << " body " << i;
            // A refusal is a message that is neither empty nor "ok".
            EXPECT_FALSE(msg->text().isEmpty() || msg->text() == u"ok") << e << " body " << i;
        }
        // Not JSON, or JSON of another shape.
        for (const QByteArray &body :
             {QByteArray("garbage"), QByteArray("[1,2]"), QByteArray("\"x\""), QByteArray()}) {
            const std::optional<JsonValue> result = resultOf(endpoint, body);
            ASSERT_TRUE(result) << e;
            // Here even the endpoints that need no keys must send a msg, though its text is not
            // checked.
            ASSERT_TRUE(result->find(QStringLiteral("msg"))) << e;
        }
    }
    // The backups made along the way aside, nothing changed.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(EndpointShapes, UnknownEndpointsAnswerWithAMessage)
{
    // The second name differs from a real endpoint only in case and the last two only by extra
    // path parts, so a name has to match exactly.
    for (const char *e : {"AA_NoSuch", "aa_insert1", "AA_Insert1/extra", "../AA_Insert1"}) {
        const std::optional<JsonValue> result = resultOf(QLatin1String(e), "{}");
        ASSERT_TRUE(result) << e;
        EXPECT_EQ(result->find(QStringLiteral("msg"))->text(), QString::fromUtf16(u"未知的服务接口！")) << e;
    }
}

} // namespace
