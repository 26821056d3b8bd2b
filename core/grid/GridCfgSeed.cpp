/*
 * Turns a JSON seed of default column settings into a new SQLite file holding the table s_gridcfg.
 * The bytes become a JSON tree, a parser walks the tree and builds each row in layers from general
 * to particular, and the writer inserts the rows in one transaction. Both halves give all or
 * nothing: the first error ends the parse with a text naming the place, and a failed write deletes
 * the unfinished file. The yes/no values stay bool in the rows and take their stored form only
 * when written.
 */
#include "core/grid/GridCfgSeed.h"

#include "platform/json/JsonReader.h"

#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <functional>

namespace {

// The column defaults equal the initial values of GridCfgRow. The insert below names every column
// but recid, which SQLite numbers itself, so the defaults serve only rows added in some other way.
const char kCreateTable[] = "create table s_gridcfg ("
                            "recid integer primary key autoincrement, "
                            "gridname text not null, "
                            "s_truecolname text not null default '', "
                            "s_bycolname text not null default '', "
                            "d_colcaption text not null default '', "
                            "m_colcaption text not null default '', "
                            "m_colwidth integer not null default 80, "
                            "m_colno integer not null default 0, "
                            // yes/no columns: -1 yes, 0 no, as MS Access keeps them
                            "m_showflag boolean not null default -1, "
                            "d_colproperties integer not null default 0, "
                            "d_readonly boolean not null default 0, "
                            "d_decimalplaces integer not null default 0, "
                            "d_coldisplayformat text not null default '', "
                            "d_footer boolean not null default 0, "
                            "d_totalfooterkind integer not null default 4, "
                            "d_totalfooterposition integer not null default 0, "
                            "d_groupfooter boolean not null default 0, "
                            "d_groupfooterkind integer not null default 4, "
                            "d_groupfooterposition integer not null default 0, "
                            "d_popupcontrolflag integer not null default 0)";
// Finds the rows of one grid and hands them over already in m_colno order, which is how the
// shown-only local load asks for them.
const char kCreateIndex[] = "create index s_gridcfg_gridname on s_gridcfg (gridname, m_colno)";
// The placeholders are positional: writeDatabase binds its values in exactly this column order, so
// a new column must go in at the same place in both.
const char kInsert[] =
    "insert into s_gridcfg (gridname, s_truecolname, s_bycolname, d_colcaption, m_colcaption, "
    "m_colwidth, m_colno, m_showflag, d_colproperties, d_readonly, d_decimalplaces, "
    "d_coldisplayformat, d_footer, d_totalfooterkind, d_totalfooterposition, d_groupfooter, "
    "d_groupfooterkind, d_groupfooterposition, d_popupcontrolflag) "
    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// With -1 for yes, an ascending sort on m_showflag lists shown rows first, as the local load
// expects; storing 1 would put them last.
int accessYesNo(bool b)
{
    return b ? -1 : 0;
}

// The text columns are not null: an unset text is stored empty.
QVariant storedText(const QString &s)
{
    // A null QString would be bound as SQL NULL, and a column default does not replace a NULL
    // given explicitly, so the not null rule would reject the row.
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

// Setting one column of a row from a seed value; false when the value has the wrong type.
using Setter = std::function<bool(GridCfgRow &, const JsonValue &)>;

// The returned function keeps the member pointer and works on whatever row it is handed; a value
// of another type leaves the row as it was.
Setter text(QString GridCfgRow::*member)
{
    return [member](GridCfgRow &r, const JsonValue &v) {
        if (!v.isString())
            return false;
        r.*member = v.text();
        return true;
    };
}

Setter whole(int GridCfgRow::*member)
{
    return [member](GridCfgRow &r, const JsonValue &v) {
        bool ok = false;
        // toInt accepts only whole numbers in int range: 80 is stored, while 80.5 or 3000000000
        // makes the setter fail and leaves the member unchanged.
        const int n = v.isNumber() ? v.text().toInt(&ok) : 0;
        if (ok)
            r.*member = n;
        return ok;
    };
}

// Only JSON true and false pass; a seed that writes -1 or 1 for a yes/no column is refused.
Setter yesNo(bool GridCfgRow::*member)
{
    return [member](GridCfgRow &r, const JsonValue &v) {
        if (!v.isBool())
            return false;
        r.*member = v.toBool();
        return true;
    };
}

// The setting columns a seed may give; gridname, m_colno and the row key come from the
// seed's structure.
const QHash<QString, Setter> &setters()
{
    // A column not listed here is refused as unknown, so a new one needs an entry here besides its
    // GridCfgRow member, its table column and its place in the insert.
    static const QHash<QString, Setter> s{
        {QStringLiteral("s_truecolname"), text(&GridCfgRow::s_truecolname)},
        {QStringLiteral("s_bycolname"), text(&GridCfgRow::s_bycolname)},
        {QStringLiteral("d_colcaption"), text(&GridCfgRow::d_colcaption)},
        {QStringLiteral("m_colcaption"), text(&GridCfgRow::m_colcaption)},
        {QStringLiteral("m_colwidth"), whole(&GridCfgRow::m_colwidth)},
        {QStringLiteral("m_showflag"), yesNo(&GridCfgRow::m_showflag)},
        {QStringLiteral("d_colproperties"), whole(&GridCfgRow::d_colproperties)},
        {QStringLiteral("d_readonly"), yesNo(&GridCfgRow::d_readonly)},
        {QStringLiteral("d_decimalplaces"), whole(&GridCfgRow::d_decimalplaces)},
        {QStringLiteral("d_coldisplayformat"), text(&GridCfgRow::d_coldisplayformat)},
        {QStringLiteral("d_footer"), yesNo(&GridCfgRow::d_footer)},
        {QStringLiteral("d_totalfooterkind"), whole(&GridCfgRow::d_totalfooterkind)},
        {QStringLiteral("d_totalfooterposition"), whole(&GridCfgRow::d_totalfooterposition)},
        {QStringLiteral("d_groupfooter"), yesNo(&GridCfgRow::d_groupfooter)},
        {QStringLiteral("d_groupfooterkind"), whole(&GridCfgRow::d_groupfooterkind)},
        {QStringLiteral("d_groupfooterposition"), whole(&GridCfgRow::d_groupfooterposition)},
        {QStringLiteral("d_popupcontrolflag"), whole(&GridCfgRow::d_popupcontrolflag)},
    };
    return s;
}

// Meant for one seed: defaults and presets gather in the members during run and are not reset. The
// presets are pointers into the JSON tree, so the tree passed to run must stay alive until run
// returns.
class SeedParser
{
public:
    // Each row is layered from the defaults, the grid's presets, the row's presets and the row's
    // own values, the later ones winning. With widths 80, 100, 60 and 120 in that order the row
    // gets 120, and without a width of its own 60.
    std::optional<QList<GridCfgRow>> run(const JsonValue &root)
    {
        if (!root.isObject())
            return fail(QStringLiteral("the seed is not a JSON object"));
        if (const JsonValue *d = root.find(QStringLiteral("defaults"))) {
            // Written over the initial values of GridCfgRow, so a seed without defaults, or with
            // only some columns in them, still starts from a complete row.
            if (!apply(m_defaults, *d, QStringLiteral("defaults")))
                return std::nullopt;
        }
        if (const JsonValue *p = root.find(QStringLiteral("presets"))) {
            if (!p->isObject())
                return fail(QStringLiteral("presets is not an object"));
            for (const JsonValue::Member &m : p->members()) {
                if (!m.value.isObject())
                    return fail(QStringLiteral("preset %1 is not an object").arg(m.key));
                // Only the pointer is stored here; the columns inside are checked when a grid or
                // row uses the preset.
                m_presets.insert(m.key, &m.value);
            }
        }
        const JsonValue *grids = root.find(QStringLiteral("grids"));
        if (!grids || !grids->isArray())
            return fail(QStringLiteral("grids is not an array"));
        QList<GridCfgRow> rows;
        QSet<QString> names;
        for (int g = 0; g < grids->size(); ++g) {
            const JsonValue &grid = grids->at(g);
            // An entry that is not an object ends in the same message as one without a name; the
            // message counts grids from 1.
            const JsonValue *name = grid.isObject() ? grid.find(QStringLiteral("gridname")) : nullptr;
            if (!name || !name->isString() || name->text().isEmpty())
                return fail(QStringLiteral("grid %1 has no gridname").arg(g + 1));
            const QString gridName = name->text();
            // Column numbers restart at 1 in each grid, so two lists under one name would mix
            // their columns when read back by m_colno.
            if (names.contains(gridName))
                return fail(QStringLiteral("grid %1 is listed twice").arg(gridName));
            names.insert(gridName);
            // The grid's presets are applied once to this copy, and each row then starts from it,
            // so no row sees the values of the row before.
            GridCfgRow base = m_defaults;
            if (!usePresets(base, grid, gridName))
                return std::nullopt;
            const JsonValue *list = grid.find(QStringLiteral("rows"));
            if (!list || !list->isArray())
                return fail(QStringLiteral("grid %1 has no rows").arg(gridName));
            // A column setting put directly on a grid, such as m_colwidth, is an error rather than
            // being silently ignored; settings shared by a grid's rows go into a preset.
            for (const auto &m : grid.members())
                if (m.key != QLatin1String("gridname") && m.key != QLatin1String("use") &&
                    m.key != QLatin1String("rows"))
                    return fail(QStringLiteral("grid %1: unknown member %2").arg(gridName, m.key));
            for (int i = 0; i < list->size(); ++i) {
                const JsonValue &item = list->at(i);
                const QString where = QStringLiteral("%1 row %2").arg(gridName).arg(i + 1);
                if (!item.isObject())
                    return fail(where + QStringLiteral(" is not an object"));
                GridCfgRow row = base;
                // Presets come before the row's own values; the other way round a preset would
                // overwrite what the row says.
                if (!usePresets(row, item, where) || !apply(row, item, where))
                    return std::nullopt;
                // Checked after the layering, so the field or caption may come from a preset or
                // the defaults.
                if (row.s_truecolname.isEmpty() || row.d_colcaption.isEmpty())
                    return fail(where + QStringLiteral(" has no field or no caption"));
                // Only an m_colcaption in the row itself counts; one from a preset or the defaults
                // is replaced by the row's d_colcaption.
                if (!item.find(QStringLiteral("m_colcaption")))
                    row.m_colcaption = row.d_colcaption;
                row.gridname = gridName;
                // The position in the list is the column number, so a row inserted in the middle
                // moves all later ones up by one.
                row.m_colno = i + 1;
                rows.append(row);
            }
        }
        return rows;
    }

    QString error;

private:
    // Returning nullopt lets run record the reason and leave in one statement; the bool helpers
    // call it for the text and return false themselves.
    std::nullopt_t fail(const QString &why)
    {
        error = why;
        return std::nullopt;
    }

    // Columns not named keep the value of the earlier layer. After a failure the row may be partly
    // changed, which does not matter because run then gives up all rows.
    bool apply(GridCfgRow &row, const JsonValue &values, const QString &where)
    {
        if (!values.isObject()) {
            fail(where + QStringLiteral(" is not an object"));
            return false;
        }
        for (const JsonValue::Member &m : values.members()) {
            // The presets named by a row were already applied by usePresets. In a preset or in the
            // defaults the member is just passed over, so presets do not nest.
            if (m.key == QLatin1String("use"))
                continue;
            const auto it = setters().constFind(m.key);
            if (it == setters().constEnd()) {
                fail(where + QStringLiteral(": unknown column ") + m.key);
                return false;
            }
            if (!(*it)(row, m.value)) {
                fail(where + QStringLiteral(": wrong value of ") + m.key);
                return false;
            }
        }
        return true;
    }

    // Applies the presets in list order, so a later one overrides an earlier one where both set a
    // column. Without a use member the row stays as it is and the call succeeds.
    bool usePresets(GridCfgRow &row, const JsonValue &holder, const QString &where)
    {
        const JsonValue *use = holder.find(QStringLiteral("use"));
        if (!use)
            return true;
        if (!use->isArray()) {
            fail(where + QStringLiteral(": use is not a list"));
            return false;
        }
        for (int i = 0; i < use->size(); ++i) {
            const JsonValue &name = use->at(i);
            // A name that is not a string and a name not in the hash both give null, and so the
            // same error.
            const JsonValue *preset = name.isString() ? m_presets.value(name.text()) : nullptr;
            if (!preset) {
                fail(where + QStringLiteral(": unknown preset ") + name.text());
                return false;
            }
            // The place grows with the depth: an unknown column x in preset money, used by the
            // third row of grid sale, reads "sale row 3 preset money: unknown column x".
            if (!apply(row, *preset, where + QStringLiteral(" preset ") + name.text()))
                return false;
        }
        return true;
    }

    GridCfgRow m_defaults;
    QHash<QString, const JsonValue *> m_presets;
};

} // namespace

QByteArray GridCfgSeed::builtIn()
{
    QFile f(QStringLiteral(":/gridcfg/s_gridcfg.json"));
    // A resource that cannot be opened shows only as an empty array; no reason is passed on.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

std::optional<QList<GridCfgRow>> GridCfgSeed::parse(const QByteArray &json, QString *error)
{
    QString why;
    // This local keeps the tree alive while the parser holds pointers into it; the rows returned
    // are values and do not need it.
    const std::optional<JsonValue> root = JsonReader::parseUtf8(json, &why);
    if (!root) {
        if (error)
            *error = QStringLiteral("the seed is not JSON: ") + why;
        return std::nullopt;
    }
    SeedParser parser;
    std::optional<QList<GridCfgRow>> rows = parser.run(*root);
    if (!rows && error)
        *error = parser.error;
    return rows;
}

bool GridCfgSeed::writeDatabase(const QString &file, const QList<GridCfgRow> &rows, QString *error)
{
    auto failed = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // The create statement fails on a file that already has the table, so the old file goes first.
    // It is not brought back if a later step fails.
    if (QFile::exists(file) && !QFile::remove(file))
        return failed(QStringLiteral("cannot replace ") + file);

    // A fresh name for each call, because adding a connection under a name in use would replace
    // that connection.
    const QString connectionName = QStringLiteral("gridcfg-seed:") + QUuid::createUuid().toString();
    QString why;
    {
        // The inner block destroys the query and the database handle before removeDatabase is
        // called; Qt warns of a connection still in use otherwise.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(file);
        if (!db.open()) {
            why = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QLatin1String(kCreateTable)) || !q.exec(QLatin1String(kCreateIndex)))
                why = q.lastError().text();
            else if (!db.transaction())
                why = db.lastError().text();
            else if (!q.prepare(QLatin1String(kInsert)))
                why = q.lastError().text();
            // An empty text in why means no error so far: the loop does not start after a failed
            // setup and stops at the first failed insert. The single transaction spares SQLite a
            // separate commit for each row.
            for (qsizetype i = 0; why.isEmpty() && i < rows.size(); ++i) {
                const GridCfgRow &r = rows[i];
                for (const QVariant &v :
                     {storedText(r.gridname), storedText(r.s_truecolname), storedText(r.s_bycolname),
                      storedText(r.d_colcaption), storedText(r.m_colcaption), QVariant(r.m_colwidth),
                      QVariant(r.m_colno), QVariant(accessYesNo(r.m_showflag)), QVariant(r.d_colproperties),
                      QVariant(accessYesNo(r.d_readonly)), QVariant(r.d_decimalplaces),
                      storedText(r.d_coldisplayformat), QVariant(accessYesNo(r.d_footer)),
                      QVariant(r.d_totalfooterkind), QVariant(r.d_totalfooterposition),
                      QVariant(accessYesNo(r.d_groupfooter)), QVariant(r.d_groupfooterkind),
                      QVariant(r.d_groupfooterposition), QVariant(r.d_popupcontrolflag)})
                    q.addBindValue(v);
                // After exec, addBindValue starts again at the first placeholder, so the statement
                // prepared once serves every row.
                if (!q.exec())
                    why = q.lastError().text();
            }
            // Lets go of the insert statement before the transaction is ended.
            q.finish();
            if (why.isEmpty() && !db.commit())
                why = db.lastError().text();
            if (!why.isEmpty())
                db.rollback();
        }
        db.close();
    }
    // The connection goes before the file is deleted below, since some systems refuse to delete a
    // file that is still open.
    QSqlDatabase::removeDatabase(connectionName);
    if (!why.isEmpty()) {
        QFile::remove(file);
        return failed(why);
    }
    return true;
}

// The parse comes first, so a bad seed leaves an existing file untouched. Either step writes its
// own reason to error.
bool GridCfgSeed::build(const QString &file, const QByteArray &json, QString *error)
{
    const std::optional<QList<GridCfgRow>> rows = parse(json, error);
    return rows && writeDatabase(file, *rows, error);
}
