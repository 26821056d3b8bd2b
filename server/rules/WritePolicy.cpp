/*
 * Decides who may write which table, in two layers. A static list of entries gives each table its
 * key, its grants for insert, update and delete, and the columns the server keeps; actionRefusal()
 * matches an endpoint and a caller against it, and fragmentRefusal() checks the server's columns
 * first. Rules that depend on a row's contents are SQL text from callerTriggers(), temporary
 * triggers that ask the policy_ functions who is writing. The schema queries let the entries be
 * compared with a real database. Refusal texts are constants shared by the code that raises them
 * and the code that recognises them, so the two must change together.
 */
#include "server/rules/WritePolicy.h"

#include "core/session/Rights.h"
#include "server/rules/SchemaRules.h"

#include <QSqlQuery>

#include <utility>

namespace {
const QString kBillsOnlyAsBills = QStringLiteral("送货单和收款单只能在单据中保存，不能直接修改！");
const QString kFilesOnlyAsFiles = QStringLiteral("图文资料只能通过上传修改，不能直接修改！");
// isPolicyRefusal() recognises this text and the next by what stands before and after the %1, so
// each must keep exactly one placeholder.
const QString kNotThisEndpoint = QStringLiteral("该接口不能修改此数据表：%1！");
const QString kServerColumn = QStringLiteral("“%1”由服务器维护，不能修改！");

const QString kInsert1 = QStringLiteral("AA_Insert1");
const QString kUpdate1 = QStringLiteral("AA_Update1");
const QString kDelete1 = QStringLiteral("AA_Delete1");
const QString kEditMulit = QStringLiteral("AA_EditMulit");
const QString kEditBill = QStringLiteral("AA_EditBill");
const QString kTree1 = QStringLiteral("AA_Tree1");
const QString kPostFile = QStringLiteral("AA_PostFile");
const QString kInputFile = QStringLiteral("AA_InputFile");
const QString kColCfg = QStringLiteral("XT_ColCfg");

using Grant = WritePolicy::Grant;
using Entry = WritePolicy::Entry;

// A caller needs only one of the codes, not all of them. The refusal is a UTF-8 literal; left out,
// it stays empty and actionRefusal() words one from the first code it collected.
Grant right(const QStringList &endpoints, const QStringList &codes, const char *refusal = nullptr)
{
    return Grant{endpoints, Grant::Who::Right, codes, refusal ? QString::fromUtf8(refusal) : QString()};
}

// The codes stay empty because actionRefusal() looks only at the caller's administrator flag for
// this kind of grant.
Grant administrator(const QStringList &endpoints)
{
    return Grant{endpoints, Grant::Who::Administrator, {}, {}};
}

// A table written through the record endpoints with the add, edit and delete rights of
// its module.
Entry record(const char *table, const char *key, const char *module)
{
    // The suffixes 03, 04 and 05 turn a module into its add, edit and delete codes: "01002" gives
    // 0100203, 0100204 and 0100205. Each action gets exactly one grant, which the entries built
    // from this one rely on when they change it through first().
    const QString m = QLatin1String(module);
    return Entry{QLatin1String(table),
                 QLatin1String(key),
                 {right({kInsert1}, {m + QStringLiteral("03")})},
                 {right({kUpdate1}, {m + QStringLiteral("04")})},
                 {right({kDelete1}, {m + QStringLiteral("05")})},
                 {},
                 {},
                 {}};
}

// A category tree: the tree endpoint (and the record delete of the tree list) with the
// rights of its module.
Entry tree(const char *table, const char *key, const char *module)
{
    // Only the endpoints are replaced; the rights from record() stay. AA_Insert1 and AA_Update1
    // therefore no longer reach a tree table, while its delete goes through two endpoints with the
    // same right.
    Entry e = record(table, key, module);
    e.insert.first().endpoints = {kTree1};
    e.update.first().endpoints = {kTree1};
    e.remove.first().endpoints = {kTree1, kDelete1};
    return e;
}

// Write the names in lower case: the lookups lower the column they ask about, not the set.
QSet<QString> columns(std::initializer_list<const char *> names)
{
    QSet<QString> out;
    for (const char *n : names)
        out.insert(QLatin1String(n));
    return out;
}

// Each table, who writes it through which endpoint: the rights each window checks before
// it sends, so that what the client refuses the server refuses too.
QList<Entry> makeEntries()
{
    // The order of the appends matters. e[5] below is xt_log, counted from zero in the first loop,
    // and e[e.size() - 2] is xt_accountset only while the two settings tables are the newest
    // entries. A table added before either point would move the change to another table.
    QList<Entry> e;
    // Only the server's own statements write these.
    for (const auto &[t, k] : {std::pair{"xt_sysinfo", "sysinfoid"},
                               {"xt_userinfo", "userinfoid"},
                               {"xt_viewcoltype", "viewcoltypeid"},
                               {"xt_loginuser", "loginuserid"},
                               {"xt_filestore", "filestoreid"},
                               {"xt_log", "logid"},
                               {"xt_printcfg", "printcfgid"}})
        e.append(Entry{QLatin1String(t), QLatin1String(k), {}, {}, {}, {}, {}, {}});
    // The system log's rows are deleted one by one by the administrator, through the log's
    // own delete.
    e[5].remove = {administrator({kDelete1})};
    // The system settings, the administrator's alone.
    for (const auto &[t, k] : {std::pair{"xt_accountset", "accountsetid"}, {"xt_billconfig", "billconfigid"}})
        e.append(Entry{QLatin1String(t),
                       QLatin1String(k),
                       {administrator({kEditBill})},
                       {administrator({kEditBill})},
                       {administrator({kEditBill})},
                       {},
                       {},
                       {}});
    // Settings rows of typeflag 1 are the server's own.
    e[e.size() - 2].serverColumns.insert(QStringLiteral("typeflag"));
    // Gives 0100203, 0100204 and 0100205. Holding the delete right is not enough for a department
    // that still has staff; the trigger policy_department_delete refuses that.
    e.append(record("aa_department", "departmentid", "01002"));
    // Staff: the staff save (a record alone also through the record insert), and one's own
    // settings through the record update (the caller rules keep others' records to holders
    // of the edit right).
    e.append(Entry{
        QStringLiteral("aa_staff"),
        QStringLiteral("staffid"),
        {right({kEditMulit, kInsert1}, {QStringLiteral("0100303")}, "您无权新增员工资料，请联系管理员！")},
        {right({kEditMulit, kUpdate1}, {QStringLiteral("0100304")}, "您无权修改员工资料，请联系管理员！")},
        {right({kDelete1}, {QStringLiteral("0100305")}, "您无权删除员工资料，请联系管理员！")},
        columns({"pwdhash"}),
        columns({"idlemin", "printwayid", "printwayname"}),
        {}});
    // Rights rows: granted and taken, never moved to another operator.
    const char *rightsRefusal = "您无权修改操作员的权限，请联系管理员！";
    // One code covers all three actions here. Listing staffid as the server's column blocks only
    // updates of it by a fragment: fragmentRefusal() does not look at columns on an insert, so a
    // new row can still name its operator and the rights triggers judge whom it names.
    e.append(Entry{QStringLiteral("xt_authoritydetail"),
                   QStringLiteral("authoritydetailid"),
                   {right({kEditMulit, kInsert1}, {QStringLiteral("0102803")}, rightsRefusal)},
                   {right({kEditMulit, kUpdate1}, {QStringLiteral("0102803")}, rightsRefusal)},
                   {right({kEditMulit, kDelete1}, {QStringLiteral("0102803")}, rightsRefusal)},
                   columns({"staffid"}),
                   {},
                   {}});
    // Column settings: one's own rows, by the column-settings dialog; a deleted operator's
    // go with him.
    e.append(Entry{QStringLiteral("aa_stafflvcfg"),
                   QStringLiteral("stafflvcfgid"),
                   {right({kColCfg}, {WritePolicy::columnSettingsRight()})},
                   {},
                   {right({kDelete1}, {WritePolicy::columnSettingsRight()})},
                   columns({"staffid"}),
                   {},
                   {}});
    // These small lists share one module, so a holder of 0100103 may add to each of them. The
    // first element spells out std::pair because the type of the list is deduced from it; the bare
    // braces after it then convert to that type.
    for (const auto &[t, k] : {std::pair{"aa_carea", "careaid"},
                               {"aa_texture", "textureid"},
                               {"aa_parea", "pareaid"},
                               {"aa_unit", "unitid"},
                               {"aa_brand", "brandid"},
                               {"aa_color", "colorid"},
                               {"aa_store", "storeid"},
                               {"aa_packingtype", "packingtypeid"},
                               {"aa_approvalno", "approvalnoid"},
                               {"aa_batchno", "batchnoid"},
                               {"aa_deliverytype", "deliverytypeid"},
                               {"aa_carno", "carnoid"},
                               {"aa_chargetype", "chargetypeid"},
                               {"aa_invoice", "invoiceid"},
                               {"aa_remark", "remarkid"},
                               {"aa_printway", "printwayid"}})
        e.append(record(t, k, "01001"));
    // No window writes the warehouses.
    e.append(Entry{QStringLiteral("aa_house"),
                   QStringLiteral("houseid"),
                   {administrator({kInsert1})},
                   {administrator({kUpdate1})},
                   {administrator({kDelete1})},
                   {},
                   {},
                   {}});
    // The rights are 0100803 to 0100805 for goods categories and 0100503 to 0100505 for company
    // categories.
    e.append(tree("aa_goodstype", "goodstypeid", "01008"));
    e.append(tree("aa_companytype", "companytypeid", "01005"));
    // Goods: the goods save, the batch update, the delete; the note import adds the goods
    // and customers its notes name.
    const QString noteImport = QStringLiteral("0101403");
    e.append(record("aa_goods", "goodsid", "01009"));
    // Two grants instead of one, because the import right must count only for single inserts.
    // Through AA_EditMulit a caller needs 0100903; through AA_Insert1 either 0100903 or 0101403
    // will do. One grant with both endpoints and both codes would let the import right use the
    // goods save as well.
    e.last().insert = {right({kEditMulit}, {QStringLiteral("0100903")}),
                       right({kInsert1}, {QStringLiteral("0100903"), noteImport})};
    // The goods save sends updates as well as inserts, so both endpoints lead to the same edit
    // right 0100904.
    e.last().update.first().endpoints = {kEditMulit, kUpdate1};
    e.append(record("aa_company", "companyid", "01006"));
    // One grant is enough here, as customers are inserted through AA_Insert1 alone. The import
    // code goes last so that a refusal still names 0100603, the first code of the list.
    e.last().insert.first().rights.append(noteImport);
    // Customer prices, saved with their goods (they go with deleted goods or customers).
    const QStringList goodsSave = {QStringLiteral("0100903"), QStringLiteral("0100904")};
    // Either the add or the edit right of goods allows all three actions on price rows, since
    // saving one goods record may add, change and remove prices together. goodsid is kept from
    // updates, so a price cannot be moved to other goods.
    e.append(Entry{QStringLiteral("aa_goodsprice"),
                   QStringLiteral("goodspriceid"),
                   {right({kEditMulit}, goodsSave)},
                   {right({kEditMulit}, goodsSave)},
                   {right({kEditMulit}, goodsSave)},
                   columns({"goodsid"}),
                   {},
                   {}});
    // Bills, only as bills: a new one with the add right, its lines also with the edit
    // right; their states and stamps are the server's, and a line stays on its bill.
    const auto bill = [](const char *t, const char *k, const char *module, const char *owner) {
        // An owner column marks a table of bill lines; a null owner marks the bill itself. For
        // module 01013 the bill's insert needs 0101303, while a line's insert takes 0101303 or
        // 0101304, because editing an existing bill can add lines to it.
        const QString m = QLatin1String(module);
        const bool master = !owner;
        Entry b{
            QLatin1String(t),
            QLatin1String(k),
            {right({kEditBill}, master ? QStringList{m + QStringLiteral("03")}
                                       : QStringList{m + QStringLiteral("03"), m + QStringLiteral("04")})},
            {right({kEditBill}, {m + QStringLiteral("04")})},
            {},
            master ? columns({"billstate", "emp_date", "printqty"}) : columns({owner}),
            {},
            kBillsOnlyAsBills};
        // Lines are removed with the edit right, as part of changing a bill. A bill itself keeps
        // an empty delete list, so a delete of one is answered with the bills-only text whatever
        // the caller's rights.
        if (!master)
            b.remove = b.update;
        return b;
    };
    e.append(bill("ss_sale", "saleid", "01013", nullptr));
    // Changes the entry appended last, so it has to stay between ss_sale and ss_saledetail.
    e.last().serverColumns.insert(QStringLiteral("zf_date"));
    e.append(bill("ss_saledetail", "saledetailid", "01013", "saleid"));
    e.append(bill("ss_charge", "chargeid", "01016", nullptr));
    e.append(bill("ss_chargedetail", "chargedetailid", "01016", "chargeid"));
    // Attachments, only by upload: goods and staff pictures, the picture import. The caller
    // rules check the right of the kind of record a row belongs to.
    e.append(Entry{QStringLiteral("aa_picfile"),
                   QStringLiteral("picfileid"),
                   {right({kPostFile}, {QStringLiteral("0101003"), QStringLiteral("0100403")}),
                    right({kInputFile}, {QStringLiteral("0101203")})},
                   {right({kPostFile}, {QStringLiteral("0101004"), QStringLiteral("0100404")})},
                   {},
                   columns({"filename", "upstatus", "opid", "opdate", "referbilltype", "refermasterid",
                            "referdetailid"}),
                   {},
                   kFilesOnlyAsFiles});
    // Notices and notes are their writers' (the caller rules); anyone counts an opening.
    e.append(record("oa_callboard", "callboardid", "01023"));
    // An open column waives the right but not the endpoint: viewcnt may be updated through
    // AA_Update1 without 0102304. The trigger policy_notice_update then limits such a write to
    // adding one.
    e.last().openColumns = columns({"viewcnt"});
    e.append(record("oa_note", "noteid", "01022"));
    // Runs after the last append so that it reaches each entry. With the key among the server's
    // columns, a fragment cannot renumber an existing row.
    for (Entry &entry : e)
        entry.serverColumns.insert(entry.key);
    return e;
}

QString quoted(const QString &text)
{
    // Doubling each single quote keeps it inside the SQL literal: it's becomes 'it''s'.
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// The refusals the caller rules raise, by name; each stands in the triggers as a literal.
struct RuleText
{
    const char *name;
    const char *text;
};
// rule() finds a text by its name and puts it in a trigger; isRuleRefusal() later compares
// SQLite's message with the whole text. Both read this table, so a wording changed here stays
// recognised.
const RuleText kRuleTexts[] = {
    {"staffAdd", "您无权新增员工资料，请联系管理员！"},
    {"staffEditOther", "您无权修改其他操作员的员工资料，请联系管理员！"},
    {"staffEditAdmin", "您无权修改管理员的员工资料，请联系管理员！"},
    {"adminFlag", "您无权设置或取消管理员标志，请联系管理员！"},
    {"adminStop", "管理员不能被停用或取消登录权限！"},
    {"lastAdmin", "不能取消最后一位管理员的管理员标志！"},
    {"staffDelete", "您无权删除员工资料，请联系管理员！"},
    {"adminDelete", "您无权删除管理员的员工资料，请联系管理员！"},
    {"ownRecord", "不能删除当前登录的操作员！"},
    {"rightsEdit", "您无权修改操作员的权限，请联系管理员！"},
    {"rightsAdmin", "您无权修改管理员的权限，请联系管理员！"},
    {"rightCode", "权限代码格式错误！"},
    {"departmentInUse", "部门下还有员工，不能删除！"},
    {"noticeChange", "该公告信息不是由您所新增，不能修改！"},
    {"noticeDelete", "该公告信息不是由您所新增，不能删除！"},
    {"noteChange", "该记事信息不是由您所新增，不能修改！"},
    {"noteDelete", "该记事信息不是由您所新增，不能删除！"},
    {"othersName", "不能以其他操作员的名义新增！"},
    {"confidential", "您没有保密文件的权限，不能新增、修改或删除保密文件！"},
    {"othersColumns", "不能修改其他操作员的表格列配置！"},
};

// Returns an unfinished statement: the caller appends a where clause with the condition for
// refusing, and the semicolon. When a row is selected, raise(abort) stops the writing statement
// and undoes its changes so far. The name has to be in kRuleTexts; an unknown one gives an empty
// string, and the trigger text would then start a statement with "where".
QString rule(const char *name)
{
    for (const RuleText &r : kRuleTexts)
        if (qstrcmp(r.name, name) == 0)
            return QStringLiteral("select raise(abort, %1)").arg(quoted(QString::fromUtf8(r.text)));
    return {};
}
} // namespace

const QSet<QString> &WritePolicy::serverOwnedTables()
{
    static const QSet<QString> tables = {QStringLiteral("xt_sysinfo"),     QStringLiteral("xt_userinfo"),
                                         QStringLiteral("xt_viewcoltype"), QStringLiteral("xt_loginuser"),
                                         QStringLiteral("xt_filestore"),   QStringLiteral("xt_log")};
    return tables;
}

const QList<WritePolicy::Entry> &WritePolicy::entries()
{
    // Built at the first call and kept for the life of the program. entry() hands out pointers
    // into this list, so it must stay unchanged after that.
    static const QList<Entry> all = makeEntries();
    return all;
}

const WritePolicy::Entry *WritePolicy::entry(const QString &table)
{
    // Maps names to the elements of the static list without copying them. The lookup lowers the
    // name it is given but not the stored ones, so the tables in makeEntries() must be written in
    // lower case. An unknown table gives null.
    static const QHash<QString, const Entry *> byName = [] {
        QHash<QString, const Entry *> out;
        for (const Entry &e : entries())
            out.insert(e.table, &e);
        return out;
    }();
    return byName.value(table.toLower(), nullptr);
}

const QList<WritePolicy::Grant> &WritePolicy::grants(const Entry &entry, Action action)
{
    // Whatever is neither an insert nor an update gets the delete grants, so a new Action value
    // would need a branch of its own.
    return action == Action::Insert ? entry.insert : action == Action::Update ? entry.update : entry.remove;
}

QStringList WritePolicy::tablesWithoutEntry(const QHash<QString, QString> &keys)
{
    QStringList out;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        const Entry *e = entry(it.key());
        // A table is reported when it has no entry or when the entry names another key.
        // schemaKeys() gives an empty key for a table with no primary key or one of several
        // columns; since the entries all name a column, such a table is reported too.
        if (!e || e->key.compare(it.value(), Qt::CaseInsensitive) != 0)
            out.append(it.key());
    }
    // QHash iterates in no fixed order; sorting makes the result the same from run to run.
    out.sort();
    return out;
}

QHash<QString, QString> WritePolicy::schemaKeys(const QSqlDatabase &db)
{
    QHash<QString, QString> out;
    QSqlQuery q(db);
    // The left join keeps a table without a primary key, with a null column name that becomes an
    // empty string. The escape makes the underscore literal; as a wildcard it would also drop a
    // table named, say, sqlitexlog.
    q.exec(QStringLiteral("select lower(m.name), lower(p.name), p.pk from sqlite_master m left join "
                          "pragma_table_info(m.name) p on p.pk > 0 where m.type = 'table' and m.name not "
                          "like 'sqlite\\_%' escape '\\'"));
    // A key of several columns comes back as one row per column, and each row overwrites the name
    // in out. For a key (a, b) the count reaches 2 and the loop below empties the name, rather
    // than leaving whichever column came last.
    QHash<QString, int> parts;
    while (q.next()) {
        const QString table = q.value(0).toString();
        out.insert(table, q.value(1).toString());
        if (q.value(2).toInt() > 0)
            ++parts[table];
    }
    for (auto it = parts.cbegin(); it != parts.cend(); ++it)
        if (it.value() > 1)
            out[it.key()].clear();
    return out;
}

QHash<QString, QSet<QString>> WritePolicy::schemaCascades(const QSqlDatabase &db)
{
    QHash<QString, QSet<QString>> out;
    QSqlQuery q(db);
    // Run over the children: m is the table that declares the foreign key and f."table" the parent
    // it refers to, quoted because table is an SQL keyword. The result maps a parent to its direct
    // children only; a grandchild stands under its own parent.
    q.exec(QStringLiteral("select lower(f.\"table\"), lower(m.name) from sqlite_master m join "
                          "pragma_foreign_key_list(m.name) f where m.type = 'table' and upper(f.on_delete) = "
                          "'CASCADE'"));
    while (q.next())
        out[q.value(0).toString()].insert(q.value(1).toString());
    return out;
}

const QStringList &WritePolicy::fragmentEndpoints()
{
    // AA_PostFile, AA_InputFile and XT_ColCfg have grants above but are not in this list.
    static const QStringList endpoints = {kInsert1, kUpdate1, kDelete1, kEditMulit, kEditBill, kTree1};
    return endpoints;
}

QHash<QString, QSet<QString>> WritePolicy::newRowKeys()
{
    QHash<QString, QSet<QString>> out;
    for (const Entry &e : entries())
        out[e.table].insert(e.key);
    return out;
}

QString WritePolicy::rightRefusal(const QStringList &codes)
{
    // Names only the first code, even if others would do as well, so a grant should list first the
    // right a user is to be told about. The empty check is needed because first() must not be
    // called on an empty list.
    return codes.isEmpty() ? noRight() : RightRefusal(codes.first(), RefusalPath::StaffRecord);
}

bool WritePolicy::isPolicyRefusal(const QString &text)
{
    if (text.startsWith(noRight()) || text == kBillsOnlyAsBills || text == kFilesOnlyAsFiles ||
        text == administratorOnly())
        return true;
    // Splits the pattern around its placeholder and skips the two characters of "%1". The
    // server-column text then matches on its opening quotation mark and on all that follows the
    // column name, whichever column was filled in.
    const auto matches = [&text](const QString &pattern) {
        const qsizetype at = pattern.indexOf(QStringLiteral("%1"));
        return text.startsWith(pattern.left(at)) && text.endsWith(pattern.mid(at + 2));
    };
    if (matches(kNotThisEndpoint) || matches(kServerColumn))
        return true;
    // Grants with wording of their own, such as those on staff records, are compared as whole
    // texts; an empty refusal is skipped so that an empty text does not match it.
    for (const Entry &e : entries())
        for (const QList<Grant> *list : {&e.insert, &e.update, &e.remove})
            for (const Grant &g : *list)
                if (!g.refusal.isEmpty() && text == g.refusal)
                    return true;
    return false;
}

// Returns no value when the write is allowed, otherwise the text to show. The checks run from the
// general to the particular: a known table, a grant for the action through this endpoint, an open
// column, and last the caller's rights.
std::optional<QString> WritePolicy::actionRefusal(const QString &endpoint, Action action,
                                                  const QString &table, const Caller &caller,
                                                  const QString &column)
{
    const QString t = table.toLower();
    const Entry *e = entry(t);
    // What the policy does not name, nobody writes.
    if (!e)
        return kNotThisEndpoint.arg(t);
    QList<const Grant *> through;
    for (const Grant &g : grants(*e, action))
        if (g.endpoints.contains(endpoint))
            through.append(&g);
    // No grant through this endpoint is a different answer from a missing right, and holds for
    // administrators too. Updating aa_store through AA_Insert1 says the endpoint cannot change
    // that table; inserting into ss_sale through AA_Insert1 says that bills are saved only as
    // bills.
    if (through.isEmpty())
        return e->elsewhereText.isEmpty() ? kNotThisEndpoint.arg(t) : e->elsewhereText;
    // Stands after the endpoint check, so an open column is still closed to endpoints without an
    // update grant.
    if (action == Action::Update && e->openColumns.contains(column.toLower()))
        return std::nullopt;
    QStringList codes;
    QString refusal;
    // One satisfied grant is enough, so the loop returns at the first. The refusals gathered on
    // the way are used only if none is satisfied.
    for (const Grant *g : std::as_const(through)) {
        switch (g->who) {
        case Grant::Who::Administrator:
            if (caller.administrator)
                return std::nullopt;
            // The administrator text only fills a gap, while a right grant's own text overwrites
            // what is there, so the specific wording wins in either order.
            if (refusal.isEmpty())
                refusal = administratorOnly();
            break;
        case Grant::Who::Right:
            for (const QString &code : g->rights)
                if (caller.holds(code))
                    return std::nullopt;
            // Codes add up over the grants in their order, and the default text names the first of
            // them. For goods through AA_Insert1 the list is 0100903, 0101403 and the refusal
            // names 0100903.
            codes += g->rights;
            if (!g->refusal.isEmpty())
                refusal = g->refusal;
            break;
        }
    }
    return refusal.isEmpty() ? rightRefusal(codes) : refusal;
}

std::optional<QString> WritePolicy::fragmentRefusal(const QString &endpoint, Action action,
                                                    const QString &table, const QString &column,
                                                    const Caller &caller)
{
    const Entry *e = entry(table);
    // Comes before the rights and does not look at the caller, so an administrator's fragment
    // cannot update pwdhash either. A table without an entry falls through to actionRefusal(),
    // which refuses it.
    if (e && action == Action::Update && e->serverColumns.contains(column.toLower()))
        return kServerColumn.arg(column.toLower());
    return actionRefusal(endpoint, action, table, caller, column);
}

QString WritePolicy::billStepRight(qint64 billflag, qint64 proflag)
{
    // Notes (billflag 0, and -100 for the void and restore of the note query) and receipts (1).
    static const char *const sale[] = {"0101506", "0101507", "0101508", "0101509", "0101505"};
    // Indexed by proflag like the list above, with null where a receipt has no such step.
    // billStepRight(0, 2) gives 0101508, billStepRight(1, 4) gives 0101705 and billStepRight(1, 2)
    // an empty string.
    static const char *const charge[] = {"0101706", "0101707", nullptr, nullptr, "0101705"};
    // Must come before the lookup, as both arrays hold five codes, 0 to 4. An empty result means
    // that no right is named for the step, not that it is free to all.
    if (proflag < 0 || proflag > 4)
        return {};
    const char *code = billflag == 1                         ? charge[proflag]
                       : (billflag == 0 || billflag == -100) ? sale[proflag]
                                                             : nullptr;
    return code ? QLatin1String(code) : QString();
}

// These codes have to agree with the ones bill() builds for ss_sale from 01013 and for ss_charge
// from 01016.
QString WritePolicy::billSaveRight(bool receipt, bool edit)
{
    if (receipt)
        return edit ? QStringLiteral("0101604") : QStringLiteral("0101603");
    return edit ? QStringLiteral("0101304") : QStringLiteral("0101303");
}

QString WritePolicy::billAuditOnSaveRight(bool receipt)
{
    return receipt ? QStringLiteral("0101606") : QStringLiteral("0101306");
}

QString WritePolicy::confidentialFileRight()
{
    return QStringLiteral("0102702");
}

QString WritePolicy::staffRightsRight()
{
    return QStringLiteral("0102803");
}

// The same code as in the update grant of aa_staff. The trigger policy_staff_update asks for it
// again when the record is not the caller's own.
QString WritePolicy::staffEditRight()
{
    return QStringLiteral("0100304");
}

QString WritePolicy::printStyleUploadRight()
{
    return QStringLiteral("0102406");
}

QString WritePolicy::columnSettingsRight()
{
    return QStringLiteral("0102603");
}

// Begins with the whole text of noRight(), so a test with startsWith(noRight()) recognises it too.
// Keep the common part identical in both.
QString WritePolicy::administratorOnly()
{
    return QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：增加管理员权限！");
}

QString WritePolicy::noRight()
{
    return QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！");
}

bool WritePolicy::isRuleRefusal(const QString &text)
{
    if (SchemaRules::isRefusal(text) || text.startsWith(noRight()))
        return true;
    // Compares whole texts, so it covers the fixed refusals. Those that carry a name or a code go
    // through policy_refuse() and are not in kRuleTexts.
    for (const RuleText &r : kRuleTexts)
        if (text == QString::fromUtf8(r.text))
            return true;
    return false;
}

// Returns one create statement per trigger. Temporary triggers belong to the connection that
// creates them and are not stored in the database file, so each connection needs them, along with
// the policy_ functions they call. Table names carry main. so that a temporary view of the same
// name does not take their place.
QStringList WritePolicy::callerTriggers()
{
    // The head and the tail become literals, but the middle is an SQL expression evaluated for the
    // row, so the message can name it: old.name puts the staff member's name between the brackets.
    // As with rule(), the caller appends the where clause.
    const auto refuse = [](const QString &head, const QString &what, const QString &tail) {
        return QStringLiteral("select policy_refuse(%1 || %2 || %3)").arg(quoted(head), what, quoted(tail));
    };
    const QString confidential = QStringLiteral("policy_has('%1')").arg(confidentialFileRight());
    const QString rights = QStringLiteral("policy_has('%1')").arg(staffRightsRight());
    const QString staffEdit = QStringLiteral("policy_has('%1')").arg(staffEditRight());
    // A right code is seven letters or digits, so a joined list never yields a code made of
    // two neighbours.
    const QString badCode =
        QStringLiteral("(length(new.tablecode) <> 7 or new.tablecode glob '*[^0-9A-Za-z]*')");
    // True when a caller who is no administrator hands out a code he does not hold himself. An
    // operator with only 0102803 may open the rights window, yet granting 0100304 is refused
    // because no row of his own carries it.
    const QString unheld = QStringLiteral(
        "(not policy_admin() and not exists (select 1 from main.xt_authoritydetail h where h.staffid = "
        "policy_op() and h.tablecode = new.tablecode))");
    // Takes "new" or "old" and tests whether the operator of that rights row has the administrator
    // flag. A stopped administrator counts as well: unlike StaffGuard::isAdministrator(), it does
    // not look at useflag.
    const auto adminRow = [](const char *row) {
        return QStringLiteral(
                   "exists (select 1 from main.aa_staff a where a.staffid = %1.staffid and a.gly_flag = 1)")
            .arg(QLatin1String(row));
    };
    // policy_op() is null while the server's own statements run, so triggers with this condition
    // stay quiet for them. The text also opens the trigger body; each trigger closes it with its
    // own "end".
    const QString when = QStringLiteral(" when policy_op() is not null begin ");
    QStringList s;
    // Staff records.
    s << QStringLiteral("create temp trigger policy_staff_insert before insert on main.aa_staff") + when +
             rule("staffAdd") + QStringLiteral(" where not policy_has('0100303'); ") + rule("adminFlag") +
             QStringLiteral(" where coalesce(new.gly_flag, 0) <> 0 and not policy_admin(); end");
    // The checks run in order and the first that applies gives the message. Null flags count as 0.
    // Stopping an administrator is refused only while the flag stays set; when the same update
    // clears it, the last check decides. That check wants another administrator who is not
    // stopped: with administrator 1 active and 2 stopped, 1 cannot lose the flag.
    s << QStringLiteral("create temp trigger policy_staff_update before update on main.aa_staff") + when +
             rule("adminFlag") +
             QStringLiteral(" where coalesce(new.gly_flag, 0) <> coalesce(old.gly_flag, 0) and not "
                            "policy_admin(); ") +
             rule("staffEditAdmin") +
             QStringLiteral(
                 " where old.gly_flag = 1 and old.staffid <> policy_op() and not policy_admin(); ") +
             rule("staffEditOther") + QStringLiteral(" where old.staffid <> policy_op() and not ") +
             staffEdit + QStringLiteral("; ") + rule("adminStop") +
             QStringLiteral(
                 " where old.gly_flag = 1 and new.gly_flag = 1 and (coalesce(new.useflag, 0) <> 0 or "
                 "coalesce(new.loginflag_p, 0) = 0); ") +
             rule("lastAdmin") +
             QStringLiteral(
                 " where old.gly_flag = 1 and coalesce(new.gly_flag, 0) <> 1 and not exists (select 1 "
                 "from main.aa_staff o where o.staffid <> old.staffid and o.gly_flag = 1 and "
                 "coalesce(o.useflag, 0) = 0); end");
    // The bill tables are searched by name, not by staffid, so a bill that names a namesake blocks
    // the delete too. The test old.name <> '' skips empty and null names, which would otherwise
    // match bills with an empty field or build a null message.
    s << QStringLiteral("create temp trigger policy_staff_delete before delete on main.aa_staff") + when +
             rule("ownRecord") + QStringLiteral(" where old.staffid = policy_op(); ") + rule("adminDelete") +
             QStringLiteral(" where old.gly_flag = 1 and not policy_admin(); ") + rule("staffDelete") +
             QStringLiteral(" where not policy_has('0100305'); ") +
             refuse(QStringLiteral("员工【"), QStringLiteral("old.name"),
                    QStringLiteral("】已被单据引用，不能删除！")) +
             QStringLiteral(
                 " where old.name <> '' and (exists (select 1 from main.ss_sale b where b.op_name = "
                 "old.name or b.ywy_name = old.name or b.zg_name = old.name) or exists (select 1 "
                 "from main.ss_charge b where b.op_name = old.name or b.zg_name = old.name or "
                 "b.kj_name = old.name or b.skr_name = old.name or b.ywy_name = old.name)); end");
    // Rights.
    s << QStringLiteral("create temp trigger policy_rights_insert before insert on main.xt_authoritydetail") +
             when + rule("rightCode") + QStringLiteral(" where ") + badCode + QStringLiteral("; ") +
             rule("rightsEdit") + QStringLiteral(" where not ") + rights + QStringLiteral("; ") +
             rule("rightsAdmin") + QStringLiteral(" where not policy_admin() and ") + adminRow("new") +
             QStringLiteral("; ") +
             refuse(QStringLiteral("您无权授予自己没有的权限【"), QStringLiteral("new.tablecode"),
                    QStringLiteral("】，请联系管理员！")) +
             QStringLiteral(" where ") + unheld + QStringLiteral("; end");
    // The format and the holding of a code are checked only when the code changes; "is not"
    // compares nulls as values. Both the old and the new operator are tested, so a row can be
    // moved neither from an administrator nor to one.
    s << QStringLiteral("create temp trigger policy_rights_update before update on main.xt_authoritydetail") +
             when + rule("rightsEdit") + QStringLiteral(" where not ") + rights + QStringLiteral("; ") +
             rule("rightsAdmin") + QStringLiteral(" where not policy_admin() and (") + adminRow("new") +
             QStringLiteral(" or ") + adminRow("old") + QStringLiteral("); ") + rule("rightCode") +
             QStringLiteral(" where new.tablecode is not old.tablecode and ") + badCode +
             QStringLiteral("; ") +
             refuse(QStringLiteral("您无权授予自己没有的权限【"), QStringLiteral("new.tablecode"),
                    QStringLiteral("】，请联系管理员！")) +
             QStringLiteral(" where new.tablecode is not old.tablecode and ") + unheld +
             QStringLiteral("; end");
    // A deleted operator's rights go with him (the staff rules judged his delete).
    const QString staffStays =
        QStringLiteral("exists (select 1 from main.aa_staff a where a.staffid = old.staffid)");
    // While the operator's record exists, taking a right away needs 0102803, and an
    // administrator's rights only an administrator may take. Once the record is gone neither
    // condition finds a staff row, and the leftover rights can be deleted without that right.
    s << QStringLiteral("create temp trigger policy_rights_delete before delete on main.xt_authoritydetail") +
             when + rule("rightsEdit") + QStringLiteral(" where not ") + rights + QStringLiteral(" and ") +
             staffStays + QStringLiteral("; ") + rule("rightsAdmin") +
             QStringLiteral(" where not policy_admin() and ") + adminRow("old") + QStringLiteral("; end");
    // Stopped staff keep a department in use as well, since useflag is not tested.
    s << QStringLiteral("create temp trigger policy_department_delete before delete on main.aa_department") +
             when + rule("departmentInUse") +
             QStringLiteral(" where exists (select 1 from main.aa_staff a where a.departmentid = "
                            "old.departmentid); end");
    // Notices and notes are their writers'; anyone may count an opening of a notice, its
    // writer too, but only its writer with the edit right sets the count otherwise.
    const QString countsAnOpening = QStringLiteral(
        "(new.viewcnt = old.viewcnt + 1 and new.opid is old.opid and new.title is old.title and "
        "new.content is old.content and new.opdate is old.opdate and new.startdate is old.startdate and "
        "new.enddate is old.enddate and new.updatetime is old.updatetime and new.updateopid is "
        "old.updateopid)");
    // Must match the edit right that record() derives from module 01023. It is asked again here
    // because viewcnt is an open column, for which actionRefusal() did not ask for it.
    const QString noticeEdit = QStringLiteral("0102304");
    s << QStringLiteral("create temp trigger policy_notice_insert before insert on main.oa_callboard") +
             when + rule("othersName") + QStringLiteral(" where new.opid is not policy_op(); end");
    // The first statement stops those who are not the writer, the second a writer without the edit
    // right; both let a counted opening pass. Raising viewcnt from 4 to 5 alone is open to anyone,
    // while 4 to 9, or 4 to 5 with a new title, needs both the authorship and 0102304.
    s << QStringLiteral("create temp trigger policy_notice_update before update on main.oa_callboard") +
             when + rule("noticeChange") +
             QStringLiteral(" where (old.opid is not policy_op() or new.opid is not policy_op()) and not ") +
             countsAnOpening +
             QStringLiteral("; select raise(abort, %1) where not policy_has('%2') and not ")
                 .arg(quoted(rightRefusal({noticeEdit})), noticeEdit) +
             countsAnOpening + QStringLiteral("; end");
    s << QStringLiteral("create temp trigger policy_notice_delete before delete on main.oa_callboard") +
             when + rule("noticeDelete") + QStringLiteral(" where old.opid is not policy_op(); end");
    s << QStringLiteral("create temp trigger policy_note_insert before insert on main.oa_note") + when +
             rule("othersName") + QStringLiteral(" where new.opid is not policy_op(); end");
    // Both sides are tested so that a writer cannot hand his note to someone else. A note with a
    // null opid belongs to nobody and is refused, and administrators get no exception.
    s << QStringLiteral("create temp trigger policy_note_update before update on main.oa_note") + when +
             rule("noteChange") +
             QStringLiteral(" where old.opid is not policy_op() or new.opid is not policy_op(); end");
    s << QStringLiteral("create temp trigger policy_note_delete before delete on main.oa_note") + when +
             rule("noteDelete") + QStringLiteral(" where old.opid is not policy_op(); end");
    // Confidential files: only holders of the right set, clear or delete the flag's rows.
    s << QStringLiteral("create temp trigger policy_file_insert before insert on main.aa_picfile") + when +
             rule("confidential") + QStringLiteral(" where coalesce(new.bm, 0) <> 0 and not ") +
             confidential + QStringLiteral("; end");
    // Testing the old and the new flag stops a caller without the right from clearing it first and
    // editing afterwards, as well as from setting it. A null bm counts as not confidential.
    s << QStringLiteral("create temp trigger policy_file_update before update on main.aa_picfile") + when +
             rule("confidential") +
             QStringLiteral(" where (coalesce(old.bm, 0) <> 0 or coalesce(new.bm, 0) <> 0) and not ") +
             confidential + QStringLiteral("; end");
    s << QStringLiteral("create temp trigger policy_file_delete before delete on main.aa_picfile") + when +
             rule("confidential") + QStringLiteral(" where coalesce(old.bm, 0) <> 0 and not ") +
             confidential + QStringLiteral("; end");
    // An attachment needs the right of the kind of record it belongs to: staff pictures
    // (referbilltype 1) or goods pictures, which the picture import also adds.
    const auto kindRight = [](const char *row, const char *staffCode, const QStringList &goodsCodes) {
        // The grants on aa_picfile accept a staff code or a goods code, because they do not see
        // the row; here referbilltype decides which one counts. For an insert, type 1 needs
        // 0100403, and another type needs 0101003 or 0101203, joined with "or". The goods refusal
        // names the first code of the list.
        QStringList goods;
        for (const QString &code : goodsCodes)
            goods.append(QStringLiteral("policy_has('%1')").arg(code));
        return QStringLiteral("select raise(abort, %1) where %2.referbilltype = 1 and not policy_has('%3'); "
                              "select raise(abort, %4) where %2.referbilltype <> 1 and not (%5); ")
            .arg(quoted(RightRefusal(QLatin1String(staffCode), RefusalPath::BaseData)), QLatin1String(row),
                 QLatin1String(staffCode), quoted(RightRefusal(goodsCodes.first(), RefusalPath::BaseData)),
                 goods.join(QStringLiteral(" or ")));
    };
    s << QStringLiteral("create temp trigger policy_file_kind_insert before insert on main.aa_picfile") +
             when + kindRight("new", "0100403", {QStringLiteral("0101003"), QStringLiteral("0101203")}) +
             QStringLiteral("end");
    // Judges by the kind the row had before the update, so writing another referbilltype does not
    // change which right is needed.
    s << QStringLiteral("create temp trigger policy_file_kind_update before update on main.aa_picfile") +
             when + kindRight("old", "0100404", {QStringLiteral("0101004")}) + QStringLiteral("end");
    // Column settings are their operator's own, and go with a deleted operator.
    s << QStringLiteral("create temp trigger policy_columns_delete before delete on main.aa_stafflvcfg") +
             when + rule("othersColumns") +
             QStringLiteral(" where old.staffid is not policy_op() and exists (select 1 from main.aa_staff a "
                            "where a.staffid = old.staffid); end");
    // A stopped operator, one who may no longer log in and one whose password changed
    // keep no session, whoever wrote it.
    s << QStringLiteral(
        "create temp trigger policy_staff_sessions after update on main.aa_staff when "
        "(coalesce(new.useflag, 0) <> 0 and coalesce(old.useflag, 0) = 0) or (coalesce(new.loginflag_p, 0) = "
        "0 "
        "and coalesce(old.loginflag_p, 0) <> 0) or new.pwdhash is not old.pwdhash begin select "
        "policy_end_sessions(new.staffid); end");
    // Reads old because a deleted row has no new values. It has no condition on policy_op(), so
    // deletes by the server's own statements end the sessions too.
    s << QStringLiteral("create temp trigger policy_staff_gone after delete on main.aa_staff begin select "
                        "policy_end_sessions(old.staffid); end");
    return s;
}
