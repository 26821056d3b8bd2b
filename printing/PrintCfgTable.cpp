/*
 * Stores print styles in the SQLite table printcfg and works out where their template files lie.
 * Instance queries go through exec(), which checks the connection and records the error of the
 * last statement; full rows come back through fromRecord(), and inserts and updates take their
 * values from one helper, so column order has to agree between them. A style belongs to a family
 * (flag1) and a kind (flag2), and defaults, numbering and name checks are all worked out within
 * that pair. On an empty table the seeding step adds one default style per kind and copies its
 * sample template into the working folder.
 */
#include "printing/PrintCfgTable.h"

#include "core/protocol/OutdatedPrintStyles.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "platform/data/LocalDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace {

// Running it on an existing database leaves the table and its rows alone. The RecID comes from
// SQLite and starts at 1, which lets 0 stand for "no record" elsewhere.
const char kCreateTable[] = "create table if not exists printcfg ("
                            "RecID integer primary key autoincrement, "
                            "stylename varchar(50) default '', "
                            "DefaultName varchar(50) default '', "
                            "MydefineName varchar(50) default '', "
                            "PrintFile varchar(255) default '', "
                            "curno integer default 0, "
                            "flag1 integer default 0, "
                            "flag2 integer default 0, "
                            "qty integer default 2, "
                            "defaultstyle integer default 0, "
                            "remark varchar(50) default '', "
                            "postop varchar(50) default '', "
                            "postaccountid integer default 0, "
                            "postdatetime datetime)";

// The order must match values(), the 13 placeholders in append() and the set list in update(); a
// new column has to be added in all four places. RecID is absent because the database assigns it.
const QString kColumns =
    QStringLiteral("stylename, DefaultName, MydefineName, PrintFile, curno, flag1, flag2, "
                   "qty, defaultstyle, remark, postop, postaccountid, postdatetime");

QVariantList values(const PrintStyle &s)
{
    // A default style is stored as -1, not 1, so that an ascending sort on defaultstyle puts it
    // ahead of the zeros. An invalid upload time is bound as a null string, not as empty text.
    return {s.stylename,
            s.DefaultName,
            s.MydefineName,
            s.PrintFile,
            s.curno,
            s.flag1,
            s.flag2,
            s.qty,
            s.defaultstyle ? -1 : 0,
            s.remark,
            s.postop,
            s.postaccountid,
            s.postdatetime.isValid() ? QVariant(PrintCfgTable::dateTimeText(s.postdatetime))
                                     : QVariant(QMetaType(QMetaType::QString))};
}

} // namespace

// The menu and box queries must select RecID and stylename first, since boxItems() reads those two
// by position. Ascending defaultstyle lists the -1 rows, the defaults, at the top.
const QString PrintCfgTable::SaleEditorBoxSql =
    QStringLiteral("select RecID,stylename from printcfg where flag1=0 and (flag2=0 or flag2=2) order by "
                   "defaultstyle,flag2,curno asc");
const QString PrintCfgTable::ReceiptEditorBoxSql = QStringLiteral(
    "select RecID,stylename from printcfg where flag1=0 and flag2=3 order by defaultstyle,flag2,curno asc");
const QString PrintCfgTable::SaleQueryMenuSql = QStringLiteral(
    "select RecID,stylename,flag2 from printcfg where flag1=0 and (flag2=0 or flag2=2) order by "
    "defaultstyle,flag2,curno asc");
const QString PrintCfgTable::ReceiptQueryMenuSql =
    QStringLiteral("select RecID,stylename,flag2 from printcfg where flag1=0 and flag2=3 order by "
                   "defaultstyle,flag2,curno asc");
const QString PrintCfgTable::StatementMenuSql =
    QStringLiteral("select RecID,stylename,flag2 from printcfg where flag1=0 and flag2=1 order by "
                   "defaultstyle,flag2,curno asc");
const QString PrintCfgTable::ExportStyleBoxSql =
    QStringLiteral("select RecID,stylename,flag2 from printcfg where flag1=0 and (flag2=0) order by "
                   "defaultstyle,flag2,curno asc");

QString PrintCfgTable::StyleListSql(int family, int kind)
{
    // Both filters are integers, so they can be joined into the text without escaping. All columns
    // are selected because fromRecord() needs them.
    return QStringLiteral("select * from printcfg where ") + QStringLiteral(" 1=1") +
           QStringLiteral(" and flag1=") + QString::number(family) + QStringLiteral(" and flag2=") +
           QString::number(kind) + QStringLiteral(" order by defaultstyle,curno asc");
}

QString PrintCfgTable::StyleRowSql(int recId)
{
    return QStringLiteral("select * from printcfg where RecID=") + QString::number(recId);
}

QString PrintCfgTable::ByPrintFileSql(const QString &printFile)
{
    // The file name stands inside a quoted SQL literal rather than being bound, so its quotes have
    // to be escaped first.
    return QStringLiteral("select * from printcfg where PrintFile='") + EscapeQuotes(printFile) +
           QStringLiteral("'");
}

bool PrintCfgTable::createDatabase(const QString &file, QString *error)
{
    // A fresh connection name keeps this short-lived connection from replacing one already
    // registered with Qt.
    const QString name =
        QStringLiteral("printcfg-create-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The inner block destroys the query and the database handle before removeDatabase(); Qt
    // requires that no handle to the connection is left by then.
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // SQLite creates a missing file on opening but not a missing folder.
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(QLatin1String(kCreateTable));
            if (!ok && error)
                *error = q.lastError().text();
            db.close();
        } else if (error) {
            *error = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

PrintCfgTable::PrintCfgTable()
{
    // If the connection fails, its message stays in m_error and is what later calls report.
    m_db = LocalDatabase::connection(session().ConDefPrintCfg, &m_error);
}

PrintCfgTable::PrintCfgTable(QSqlDatabase db) : m_db(std::move(db)) {}

// The caller owns the query object, because it reads the rows or the new RecID from it afterwards.
bool PrintCfgTable::exec(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    if (!isOpen()) {
        // An earlier message from opening says more than the general text, so it is kept.
        if (m_error.isEmpty())
            m_error = QStringLiteral("打印样式数据库未连接！");
        return false;
    }
    bool ok;
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        // Values bind by position, in the order of the question marks. If prepare() failed, exec()
        // is skipped and the error of prepare() is reported.
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = ok && q.exec();
    }
    // Success clears the message, so m_error describes the latest statement only.
    m_error = ok ? QString() : q.lastError().text();
    return ok;
}

// The query must already stand on a row. Fields are found by column name, so the column order of a
// "select *" does not matter.
PrintStyle PrintCfgTable::fromRecord(const QSqlQuery &q)
{
    const QSqlRecord r = q.record();
    const auto text = [&](const char *name) { return q.value(r.indexOf(QLatin1String(name))).toString(); };
    const auto whole = [&](const char *name) { return q.value(r.indexOf(QLatin1String(name))).toInt(); };
    PrintStyle s;
    s.RecID = whole("RecID");
    s.stylename = text("stylename");
    s.DefaultName = text("DefaultName");
    s.MydefineName = text("MydefineName");
    s.PrintFile = text("PrintFile");
    s.curno = whole("curno");
    s.flag1 = whole("flag1");
    s.flag2 = whole("flag2");
    s.qty = whole("qty");
    // Any non-zero value counts as default, so both -1 and 1 read as true.
    s.defaultstyle = whole("defaultstyle") != 0;
    s.remark = text("remark");
    s.postop = text("postop");
    s.postaccountid = whole("postaccountid");
    s.postdatetime = parseDateTime(q.value(r.indexOf(QStringLiteral("postdatetime"))));
    return s;
}

// No value comes back both when the query fails and when there is no such row; m_error is empty
// only in the second case.
std::optional<PrintStyle> PrintCfgTable::style(int recId)
{
    QSqlQuery q(m_db);
    if (!exec(q, StyleRowSql(recId)))
        return std::nullopt;
    if (!q.next())
        return std::nullopt;
    return fromRecord(q);
}

std::optional<PrintStyle> PrintCfgTable::styleByFile(const QString &printFile)
{
    QSqlQuery q(m_db);
    if (!exec(q, ByPrintFileSql(printFile)))
        return std::nullopt;
    // PrintFile is not unique in the table; should several rows share a file, the first one
    // returned is taken.
    if (!q.next())
        return std::nullopt;
    return fromRecord(q);
}

QList<PrintStyle> PrintCfgTable::styles(int family, int kind)
{
    QList<PrintStyle> out;
    QSqlQuery q(m_db);
    // A failed query gives an empty list, the same as a kind without styles; m_error tells them
    // apart.
    if (exec(q, StyleListSql(family, kind)))
        while (q.next())
            out.append(fromRecord(q));
    return out;
}

QList<PrintStyleItem> PrintCfgTable::boxItems(const QString &sql)
{
    QList<PrintStyleItem> out;
    QSqlQuery q(m_db);
    if (!exec(q, sql))
        return out;
    // The box queries for the editors leave flag2 out. Their items then carry 0, which says
    // nothing about the style's real kind.
    const int kindColumn = q.record().indexOf(QStringLiteral("flag2"));
    while (q.next()) {
        PrintStyleItem item;
        item.RecID = q.value(0).toInt();
        item.stylename = q.value(1).toString();
        item.flag2 = kindColumn >= 0 ? q.value(kindColumn).toInt() : 0;
        out.append(item);
    }
    return out;
}

// The RecID inside the given style is ignored; the new one is returned, or 0 on failure.
int PrintCfgTable::append(const PrintStyle &style)
{
    QSqlQuery q(m_db);
    if (!exec(q,
              QStringLiteral("insert into printcfg (") + kColumns +
                  QStringLiteral(") values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              values(style)))
        return 0;
    return q.lastInsertId().toInt();
}

bool PrintCfgTable::update(const PrintStyle &style)
{
    QSqlQuery q(m_db);
    QVariantList v = values(style);
    // RecID goes last because its placeholder is in the where clause, after the 13 set values.
    v.append(style.RecID);
    return exec(q,
                QStringLiteral("update printcfg set stylename=?, DefaultName=?, MydefineName=?, PrintFile=?, "
                               "curno=?, flag1=?, flag2=?, qty=?, defaultstyle=?, remark=?, postop=?, "
                               "postaccountid=?, postdatetime=? where RecID=?"),
                v);
}

// Only the row goes; the template file stays on disk. The result is also true when no row had this
// RecID.
bool PrintCfgTable::remove(int recId)
{
    QSqlQuery q(m_db);
    return exec(q, QStringLiteral("delete from printcfg where RecID=?"), {recId});
}

// Leaves the table empty, which is the state seedDefaultStyles() needs to add its rows again.
bool PrintCfgTable::clearAll()
{
    QSqlQuery q(m_db);
    return exec(q, QStringLiteral("delete from printcfg"));
}

bool PrintCfgTable::markUploaded(int recId, const QString &postop, const QDateTime &postdatetime)
{
    QSqlQuery q(m_db);
    // Touches just the upload name and time, so edits to the other columns are not overwritten by
    // an older copy of the style.
    return exec(q, QStringLiteral("update printcfg set postop=?, postdatetime=? where RecID=?"),
                {postop,
                 postdatetime.isValid() ? QVariant(dateTimeText(postdatetime))
                                        : QVariant(QMetaType(QMetaType::QString)),
                 recId});
}

bool PrintCfgTable::setDefault(int recId)
{
    // The row is read first to learn its family and kind; for an unknown RecID nothing is changed
    // and the present default stays.
    const std::optional<PrintStyle> s = style(recId);
    if (!s)
        return false;
    QSqlQuery q(m_db);
    // One statement sets the new default and clears the old one, so the pair never has two. With
    // RecIDs 4, 6 and 9 in it, setDefault(6) stores 0, -1, 0; other families and kinds are
    // untouched.
    return exec(q,
                QStringLiteral("update printcfg set defaultstyle=case when RecID=? then -1 else 0 end where "
                               "flag1=? and flag2=?"),
                {recId, s->flag1, s->flag2});
}

// Returns the number of styles added, 0 when the table already has rows, or -1 when a statement
// fails.
int PrintCfgTable::seedDefaultStyles()
{
    QSqlQuery q(m_db);
    if (!exec(q, QStringLiteral("select count(*) from printcfg")) || !q.next())
        return -1;
    if (q.value(0).toInt() > 0)
        return 0;
    // QFile::copy() does not create folders, so the target folder has to exist before the loop.
    QDir().mkpath(templateFolder());
    int added = 0;
    // Counts through the kinds as consecutive numbers, which also index the name tables in
    // samplePath() and templateFileName().
    for (int kind = Sale; kind <= Receipt; ++kind) {
        PrintStyle s;
        s.stylename = kindName(kind);
        s.DefaultName = kindName(kind);
        s.MydefineName = kindName(kind);
        s.PrintFile = templateFileName(kind, 1);
        s.curno = 1;
        s.flag2 = kind;
        s.qty = 2;
        s.defaultstyle = true;
        // A template already in place may have been edited, so it is kept rather than replaced by
        // the sample.
        if (!QFile::exists(templatePath(s.PrintFile)))
            QFile::copy(samplePath(kind), templatePath(s.PrintFile));
        if (append(s) == 0)
            return -1;
        ++added;
    }
    return added;
}

int PrintCfgTable::maxCurno(int family, int kind)
{
    QSqlQuery q(m_db);
    if (!exec(q, QStringLiteral("select max(curno) from printcfg where flag1=? and flag2=?"),
              {family, kind}) ||
        !q.next())
        return 0;
    // max() over no rows still returns one row holding null, which reads as 0, so a kind without
    // styles gives 0.
    return q.value(0).toInt();
}

// Passing the RecID of the style being edited lets it keep its own name; 0 leaves no row out.
bool PrintCfgTable::nameTaken(const QString &stylename, int family, int kind, int exceptRecId)
{
    QSqlQuery q(m_db);
    if (!exec(q,
              QStringLiteral(
                  "select count(*) from printcfg where stylename=? and flag1=? and flag2=? and RecID<>?"),
              {stylename, family, kind, exceptRecId}) ||
        !q.next())
        return false;
    return q.value(0).toInt() > 0;
}

bool PrintCfgTable::isOutdated(const std::optional<PrintStyle> &local, const QDateTime &serverPost)
{
    // Keeps two cases apart: no local style passes no value, while a local style without an upload
    // time passes an invalid date.
    return PrintStyleOutdated(local ? std::optional<QDateTime>(local->postdatetime) : std::nullopt,
                              serverPost);
}

QString PrintCfgTable::templateFolder()
{
    return session().AppDir + QStringLiteral("/Print");
}

QString PrintCfgTable::templatePath(const QString &printFile)
{
    return templateFolder() + QLatin1Char('/') + printFile;
}

QString PrintCfgTable::sampleFolder()
{
    // The samples lie beside the working templates, in a folder of their own, so seeding can copy
    // from them without altering them.
    return session().AppDir + QStringLiteral("/Print_bak");
}

QString PrintCfgTable::samplePath(int kind)
{
    // The order follows the kind numbers 0 to 3; any other kind gives an empty path.
    static const char *const names[] = {"Sample_Sale.fr3", "Sample_Account.fr3", "Sample_Barcode.fr3",
                                        "Sample_Receipt.fr3"};
    if (kind < 0 || kind > 3)
        return {};
    return sampleFolder() + QLatin1Char('/') + QLatin1String(names[kind]);
}

QString PrintCfgTable::kindName(int kind)
{
    switch (kind) {
    case Sale:
        return QStringLiteral("送货单");
    case Account:
        return QStringLiteral("对账单");
    case Barcode:
        return QStringLiteral("送货标签");
    case Receipt:
        return QStringLiteral("收款单");
    default:
        return {};
    }
}

QString PrintCfgTable::templateFileName(int kind, int curno)
{
    static const char *const stems[] = {"ss_sale", "ss_account", "ss_barcode", "ss_receipt"};
    if (kind < 0 || kind > 3)
        return {};
    // Kind 1 with number 3 gives "ss_account3.fr3".
    return QLatin1String(stems[kind]) + QString::number(curno) + QStringLiteral(".fr3");
}

QDateTime PrintCfgTable::parseDateTime(const QVariant &value)
{
    return PrintStyleDateTime(value);
}

QString PrintCfgTable::dateTimeText(const QDateTime &value)
{
    // The fixed pattern does not depend on the system's locale and sorts as text in time order;
    // fractions of a second are dropped.
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
