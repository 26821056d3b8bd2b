/*
 * Builds the SQL that keeps two stored columns of ss_sale, companykey and d_rveamt, equal to what
 * the notes and their receipt lines give. The same expression builders feed the trigger table in
 * keepers() and most of the fill statements, so a filled value and a triggered one agree. For the
 * time of an upgrade, interim() rewrites schema statements to work the values out through
 * workedOut() instead of reading them. Nothing is executed here; the methods only return statement
 * text and expressions.
 */
#include "server/rules/KeptColumns.h"

#include "server/sql/SqlTokenizer.h"

namespace {

// A note of a typed name, without a customer record ("" for ss_sale's own row).
QString typed(const QString &row)
{
    const QString at = row.isEmpty() ? QString() : row + u'.';
    return QStringLiteral("(%1companyid is null or %1companyid = 0)").arg(at);
}

// The key every note of the typed name `name` shares: worked out once per statement, the
// expression naming no row of the update.
QString typedKey(const QString &name, const QString &alias = QStringLiteral("t"))
{
    // Notes 7 and 9 of one typed name both get -7. A null name equals nothing, so min() finds no
    // note and the key is null.
    return QStringLiteral("-(select min(%3.saleid) from ss_sale %3 where %1 and %3.kh_name = %2)")
        .arg(typed(alias), name, alias);
}

// The customer key of note `row` worked out from the note and the notes of its typed name.
QString keyOf(const QString &row, const QString &alias = QStringLiteral("t"))
{
    // `row` and `alias` must be different names: inside the subselect the inner one hides the
    // outer, and t.kh_name = t.kh_name would hold for every note that has a name.
    const QString at = row.isEmpty() ? QString() : row + u'.';
    return QStringLiteral("case when %1 then %2 else %3companyid end")
        .arg(typed(row), typedKey(at + QStringLiteral("kh_name"), alias), at);
}

// The rounding drops what binary fractions leave over: 0.3 - (0.1 + 0.2) is about -5.6e-17 in
// doubles and would otherwise stand as an amount still owed.
const char *const kOutstanding = "round(factamt - %1, 4)";

QString outstanding()
{
    return QLatin1String(kOutstanding).arg(KeptColumns::collected(QStringLiteral("ss_sale.saleid")));
}

// One statement of a trigger: the kept column of the rows `where` names is set to `value`
// where it differs.
struct KeptWrite
{
    QString value;
    QString where;
};

// One trigger: the column it keeps, when it fires, and the writes that make up its body, in order.
struct Keeper
{
    const char *column;
    const char *name;
    const char *event; // "after ..."
    QString when;      // empty: always
    QList<KeptWrite> writes;
    // While an upgrade works the column out over the rows, its own writes pass unseen.
    const char *interimEvent = nullptr;
};

// The typed keys are worked out after the change and written to the whole group, not just the
// changed note: adding typed note 5 to a name with notes 7 and 9 moves all three to -5, and
// deleting it moves the others back to -7.
QList<Keeper> keepers()
{
    const QString key = QStringLiteral("companyid");
    const QString fromNew = typedKey(QStringLiteral("new.kh_name"));
    // A note that leaves a typed name may have been its first, so the update and delete triggers
    // renew the old name's group too. If only the customer changes, the write for the new name
    // already covers that group.
    const QString fromOld = typedKey(QStringLiteral("old.kh_name"));
    const QString ofNewName = typed(QString()) + QStringLiteral(" and kh_name = new.kh_name");
    const QString ofOldName = typed(QString()) + QStringLiteral(" and kh_name = old.kh_name");
    // A receipt line moved from note 3 to note 8 changes both amounts, so its update trigger names
    // the old and the new note. That trigger tests no bill type, as either side may be type 0;
    // collected() counts only type 0, so other notes just get the same amount again.
    const QString amount = outstanding();
    return {
        {"companykey",
         "ss_sale_companykey_insert",
         "after insert on ss_sale",
         QStringLiteral("not ") + typed(QStringLiteral("new")),
         {{key, QStringLiteral("saleid = new.saleid")}}},
        {"companykey",
         "ss_sale_companykey_insert_typed",
         "after insert on ss_sale",
         typed(QStringLiteral("new")),
         {{fromNew, ofNewName}}},
        {"companykey",
         "ss_sale_companykey_update",
         "after update of saleid, companyid, kh_name, companykey on ss_sale",
         QString(),
         {{key, QStringLiteral("saleid = new.saleid and not ") + typed(QString())},
          {fromNew,
           QStringLiteral("(%1 or %2) and ").arg(typed(QStringLiteral("old")), typed(QStringLiteral("new"))) +
               ofNewName},
          {fromOld, typed(QStringLiteral("old")) +
                        QStringLiteral(" and old.kh_name is not new.kh_name and ") + ofOldName}},
         "after update of saleid, companyid, kh_name on ss_sale"},
        {"companykey",
         "ss_sale_companykey_delete",
         "after delete on ss_sale",
         typed(QStringLiteral("old")),
         {{fromOld, ofOldName}}},
        {"d_rveamt",
         "ss_sale_rveamt_insert",
         "after insert on ss_sale",
         QString(),
         {{amount, QStringLiteral("saleid = new.saleid")}}},
        {"d_rveamt",
         "ss_sale_rveamt_update",
         "after update of factamt, d_rveamt on ss_sale",
         QString(),
         {{amount, QStringLiteral("saleid = new.saleid")}}},
        {"d_rveamt",
         "ss_chargedetail_rveamt_insert",
         "after insert on ss_chargedetail",
         QStringLiteral("new.referbilltype = 0"),
         {{amount, QStringLiteral("saleid = new.referbillid")}}},
        {"d_rveamt",
         "ss_chargedetail_rveamt_delete",
         "after delete on ss_chargedetail",
         QStringLiteral("old.referbilltype = 0"),
         {{amount, QStringLiteral("saleid = old.referbillid")}}},
        {"d_rveamt",
         "ss_chargedetail_rveamt_update",
         "after update of referbilltype, referbillid, amt on ss_chargedetail",
         QString(),
         {{amount, QStringLiteral("saleid in (old.referbillid, new.referbillid)")}}},
    };
}

QString write(const char *column, const QString &value, const QString &where)
{
    // "is not" also compares nulls, where <> would give null and pass over a row that has no value
    // yet. Once the value is right there is nothing left to write, even if this update sets off a
    // trigger on the same column.
    return QStringLiteral("update ss_sale set %1 = %2 where %3 and %1 is not %2")
        .arg(QLatin1String(column), value, where);
}

// interim() recognises a keeper's trigger by comparing its text with what this returns, so the
// schema's triggers must be built here too. The event is a parameter so that one keeper can give
// both its usual and its interim form.
QString triggerOf(const Keeper &k, const char *event)
{
    QStringList body;
    for (const KeptWrite &w : k.writes)
        body.append(write(k.column, w.value, w.where));
    return QStringLiteral("create trigger %1 %2%3 begin %4; end")
        .arg(QLatin1String(k.name), QLatin1String(event),
             k.when.isEmpty() ? QString() : QStringLiteral(" when ") + k.when,
             body.join(QStringLiteral("; ")));
}

} // namespace

QString KeptColumns::workedOut(const QString &row, const QString &column)
{
    // The inner tables are called kept_note and kept_line because `row` is a name picked by the
    // statement being rewritten, which may well be t or x.
    if (column == u"companykey")
        return QStringLiteral("coalesce(%1.companykey, %2)")
            .arg(row, keyOf(row, QStringLiteral("kept_note")));
    // As the column stores it: a whole amount as an integer, as its numeric affinity does.
    return QStringLiteral(
               "(select case when kept_amount = cast(kept_amount as integer) then cast(kept_amount "
               "as integer) else kept_amount end from (select round(%1.factamt - %2, 4) as "
               "kept_amount))")
        .arg(row,
             KeptColumns::collected(row + QStringLiteral(".saleid"), QString(), QStringLiteral("kept_line")));
}

QStringList KeptColumns::triggers()
{
    QStringList out;
    for (const Keeper &k : keepers())
        out.append(triggerOf(k, k.event));
    return out;
}

QString KeptColumns::interim(const QString &statement)
{
    // A keeper with an interim event is swapped whole and returned at once, with none of its reads
    // rewritten.
    for (const Keeper &k : keepers())
        if (k.interimEvent && statement == triggerOf(k, k.event))
            return triggerOf(k, k.interimEvent);
    // Comments are left out so that neighbouring words can be compared; the positions still refer
    // to the full statement, whose text is copied from below.
    const QList<SqlTokenizer::Token> tokens = SqlTokenizer::tokenize(statement);
    QList<SqlTokenizer::Token> words;
    for (const SqlTokenizer::Token &t : tokens)
        if (t.kind != SqlTokenizer::Kind::Comment)
            words.append(t);
    if (words.size() < 2 || !words[0].isWord(QLatin1String("create")) ||
        !(words[1].isWord(QLatin1String("view")) || words[1].isWord(QLatin1String("trigger"))))
        return statement;
    // The names the statement gives the notes table: a view over the notes list keeps its
    // reads as they are.
    QStringList notes = {QStringLiteral("ss_sale")};
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        if (!words[i].isWord(QLatin1String("ss_sale")))
            continue;
        qsizetype n = i + 1;
        if (words[n].isWord(QLatin1String("as")) && n + 1 < words.size())
            ++n;
        // The word after the table is its alias unless it carries the statement on: "from ss_sale
        // s" adds s, "from ss_sale where" adds nothing.
        static const QStringList kFollowing = {
            QStringLiteral("where"), QStringLiteral("on"),    QStringLiteral("join"),
            QStringLiteral("left"),  QStringLiteral("inner"), QStringLiteral("cross"),
            QStringLiteral("order"), QStringLiteral("group"), QStringLiteral("limit"),
            QStringLiteral("union"), QStringLiteral("set"),   QStringLiteral("begin"),
            QStringLiteral("when"),  QStringLiteral("for"),   QStringLiteral("natural")};
        if (words[n].kind == SqlTokenizer::Kind::Word && !kFollowing.contains(words[n].text.toLower()))
            notes.append(words[n].text.toLower());
    }
    QString out;
    qsizetype at = 0;
    for (qsizetype i = 0; i + 2 < words.size(); ++i) {
        const SqlTokenizer::Token &row = words[i];
        const SqlTokenizer::Token &column = words[i + 2];
        if (row.kind != SqlTokenizer::Kind::Word || !words[i + 1].isSymbol('.') ||
            (column.kind != SqlTokenizer::Kind::Word && column.kind != SqlTokenizer::Kind::QuotedName))
            continue;
        const QString name = column.value().toLower();
        // Reads of the notes table only: a trigger's own row (new, old) is the value being
        // written, a view's column what that view works out.
        if ((name != u"companykey" && name != u"d_rveamt") || !notes.contains(row.text.toLower()))
            continue;
        // Copies the text since the last replaced read, then puts the expression in place of name,
        // dot and column; `at` moves just past the column.
        out += QStringView(statement).mid(at, row.pos - at);
        out += workedOut(row.text, name);
        at = column.pos + column.length;
        // With the loop's own step this passes all three tokens, so the replaced column is not
        // taken for the start of another read.
        i += 2;
    }
    if (at == 0)
        return statement;
    return out + statement.mid(at);
}

QStringList KeptColumns::rangeFills()
{
    // The lower bound is left out and the upper one included, so ranges 0 to 500 and 500 to 1000
    // share no row. Each statement takes its own pair of bounds, and a typed key still looks at
    // notes outside the range.
    const QString range = QStringLiteral("rowid > ? and rowid <= ?");
    return {write("companykey", keyOf(QStringLiteral("ss_sale")), range),
            write("d_rveamt", outstanding(), range)};
}

QString KeptColumns::missingKeys()
{
    return write("companykey", keyOf(QStringLiteral("ss_sale")), QStringLiteral("companykey is null"));
}

QStringList KeptColumns::fills()
{
    // typed() splits the notes between the first two statements. The second finds every name's
    // lowest id in one grouped pass, where typedKey() would search again for each note.
    return {
        write("companykey", QStringLiteral("companyid"), QStringLiteral("not ") + typed(QString())),
        QStringLiteral("update ss_sale set companykey = k.key from (select kh_name, -min(saleid) as key from "
                       "ss_sale where %1 group by kh_name) k where %2 and ss_sale.kh_name = k.kh_name and "
                       "ss_sale.companykey is not k.key")
            .arg(typed(QString()), typed(QStringLiteral("ss_sale"))),
        write("d_rveamt", outstanding(), QStringLiteral("1")),
    };
}

QString KeptColumns::collected(const QString &saleId, const QString &lines, const QString &alias)
{
    // Lines of 30, 20 and the text "12abc" collect 50. Without lines sum() is null, and coalesce()
    // makes it 0, or the outstanding amount would be null as well.
    return QStringLiteral(
               "coalesce((select sum(%3.amt) from ss_chargedetail %3 where %3.referbilltype = 0 and "
               "%3.referbillid = %1 and typeof(%3.amt) in ('integer', 'real')%2), 0)")
        .arg(saleId, lines.isEmpty() ? QString() : QStringLiteral(" and ") + lines, alias);
}
