/*
 * Fills a table with column settings or label captions, from the server first and from the local
 * settings database when no server rows arrive, then puts captions on widgets and builds field
 * lists from the rows. Both sources fill the same table and readers look fields up by name, so
 * they need not know where the rows came from. The forms without a table argument forward to the
 * full ones with the registered tables, and do no work while those are null. A load has to come
 * before the caption and field-list functions, which only read what the table holds at that
 * moment.
 */
#include "core/grid/ColumnSettings.h"

#include "core/protocol/RecordRequests.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "platform/data/LocalDatabase.h"
#include "platform/data/MemTable.h"
#include "platform/data/SqlResultCopy.h"

#include <QCheckBox>
#include <QLabel>
#include <QSqlQuery>

namespace {

// Borrowed pointers: nothing here deletes them, so their owner must outlive the calls that use
// them.
struct Tables
{
    MemTable *gridCfg = nullptr;
    HttpClient *gridClient = nullptr;
    MemTable *labelCfg = nullptr;
    HttpClient *labelClient = nullptr;
};

// The reference lets the setter assign through it, and the local static exists from the first call
// on, whatever the start-up order of other statics.
Tables &tables()
{
    static Tables t;
    return t;
}

const QString kServerTable = QStringLiteral("aa_stafflvcfg");

// The yes/no columns of a settings row, whatever form the local file stores them in.
const QStringList kYesNoColumns{QStringLiteral("m_showflag"), QStringLiteral("d_readonly"),
                                QStringLiteral("d_footer"), QStringLiteral("d_groupfooter")};

// The operator's rows of one grid or label set.
QString operatorCondition(const QString &gridName)
{
    // Grid names are fixed texts of the program; doubling quotes keeps the literal whole all
    // the same.
    return QStringLiteral("staffid=") + QString::number(session().OpID) + QStringLiteral(" and gridname='") +
           EscapeQuotes(gridName) + QLatin1Char('\'');
}

// The table is closed first, so each early return leaves it without rows of the grid loaded
// before.
void loadLocal(MemTable &table, const QString &gridName, const QString &sqlBeforeName,
               const QString &sqlAfterName)
{
    table.close();
    QSqlDatabase db = LocalDatabase::connection(session().ConDefGridCfg);
    if (!db.isValid())
        return;
    QSqlQuery query(db);
    // The rows are copied in one forward pass, so the query need not cache them; Qt wants this set
    // before the query runs.
    query.setForwardOnly(true);
    // The name travels as a bound value: the text of the statement stays the same for every
    // grid.
    if (!query.prepare(sqlBeforeName + QLatin1Char('?') + sqlAfterName))
        return;
    query.addBindValue(gridName);
    // Closing again means a copy that stopped partway is not taken for a full set.
    if (!query.exec() || !CopySqlResult(query, table, kYesNoColumns))
        table.close();
}

bool hasRows(const MemTable &table)
{
    return table.isActive() && !table.isEmpty();
}

} // namespace

void SetColumnSettingsTables(MemTable *gridCfg, HttpClient *gridClient, MemTable *labelCfg,
                             HttpClient *labelClient)
{
    // All four are replaced together; passing nulls puts the parameterless forms back to doing
    // nothing.
    tables() = {gridCfg, gridClient, labelCfg, labelClient};
}

MemTable *ColumnSettingsGridTable()
{
    return tables().gridCfg;
}

MemTable *ColumnSettingsLabelTable()
{
    return tables().labelCfg;
}

QString LoadGridColumns(MemTable &table, HttpClient &client, const QString &gridName, bool shownOnly)
{
    QString condition = operatorCondition(gridName);
    if (shownOnly)
        condition += QStringLiteral(" and m_showflag=1");
    // With shownOnly every row has the same m_showflag, so the column number alone orders them.
    // The server's yes is 1 and needs desc to come first, while the local file's -1 needs asc.
    const QString sort =
        shownOnly ? QStringLiteral("m_colno asc") : QStringLiteral("m_showflag desc,m_colno asc");
    SrvGetPackData(table, client, 0, kServerTable, QStringLiteral("*"), sort, 1, condition);
    if (hasRows(table))
        return GridCfgCustomStatus;
    LoadDefaultGridColumns(table, gridName, shownOnly);
    // This status is returned even when the local load failed too, so it does not prove that the
    // table has rows.
    return GridCfgDefaultStatus;
}

QString LoadGridColumns(const QString &gridName, bool shownOnly)
{
    const Tables &t = tables();
    // With either pointer missing no table is touched, and the caller still gets a valid status
    // text.
    if (!t.gridCfg || !t.gridClient)
        return GridCfgDefaultStatus;
    return LoadGridColumns(*t.gridCfg, *t.gridClient, gridName, shownOnly);
}

void LoadDefaultGridColumns(MemTable &table, const QString &gridName, bool shownOnly)
{
    // The local yes is Access's -1 (that is what puts shown rows first in the other sort),
    // so shown rows are those not 0 rather than those equal to 1.
    if (shownOnly)
        loadLocal(table, gridName, QStringLiteral("select * from s_gridcfg where gridname="),
                  QStringLiteral(" and m_showflag<>0 order by m_colno asc"));
    else
        loadLocal(table, gridName, QStringLiteral("select * from s_gridcfg where gridname="),
                  QStringLiteral(" order by m_showflag asc,m_colno asc"));
}

void LoadDefaultGridColumns(const QString &gridName, bool shownOnly)
{
    // The local path needs no client, so the table alone is enough here.
    if (MemTable *t = tables().gridCfg)
        LoadDefaultGridColumns(*t, gridName, shownOnly);
}

void LoadLabelCaptions(MemTable &table, HttpClient &client, const QString &setName)
{
    SrvGetPackData(table, client, 0, kServerTable, QStringLiteral("*"), QStringLiteral("m_colno asc"), 1,
                   operatorCondition(setName) + QStringLiteral(" and m_showflag=1"));
    if (!hasRows(table))
        LoadDefaultLabelCaptions(table, setName);
}

void LoadLabelCaptions(const QString &setName)
{
    const Tables &t = tables();
    if (t.labelCfg && t.labelClient)
        LoadLabelCaptions(*t.labelCfg, *t.labelClient, setName);
}

void LoadDefaultLabelCaptions(MemTable &table, const QString &setName)
{
    loadLocal(table, setName, QStringLiteral("select * from s_gridcfg where gridname="),
              QStringLiteral(" order by m_showflag asc,m_colno asc"));
}

void LoadDefaultLabelCaptions(const QString &setName)
{
    if (MemTable *t = tables().labelCfg)
        LoadDefaultLabelCaptions(*t, setName);
}

// The colon compared is the full-width one. With a row 客户 / 往来单位, the label "客户：" becomes "往来单位：";
// "客户" without a colon, or with an ASCII one, matches nothing. A row whose m_colcaption is empty
// gives "：" alone, which differs from the empty result for no match.
QString CustomLabelCaption(const MemTable &labels, const QString &caption)
{
    static const QString colon = QStringLiteral("：");
    const int system = labels.fieldIndex(QStringLiteral("d_colcaption"));
    const int shown = labels.fieldIndex(QStringLiteral("m_colcaption"));
    if (system < 0 || shown < 0)
        return {};
    for (int r = 0; r < labels.rowCount(); ++r)
        if (labels.value(r, system).toString() + colon == caption)
            return labels.value(r, shown).toString() + colon;
    return {};
}

QString CustomLabelCaption(const QString &caption)
{
    const MemTable *t = tables().labelCfg;
    return t ? CustomLabelCaption(*t, caption) : QString();
}

void ApplyLabelCaptions(const MemTable &labels, QWidget *container)
{
    if (!container)
        return;
    static const QStringList kept{QStringLiteral("LB_UpdateLog"), QStringLiteral("LB_GoodsItem"),
                                  QStringLiteral("LB_BillTitle"), QStringLiteral("LB_RightMsg")};
    // A copy of the child list, so the loop does not depend on the container's own list staying
    // unchanged while texts and fonts are set.
    const QObjectList children = container->children();
    for (QObject *child : children) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        // Plain labels only: the label kinds built on QLabel show data, not captions.
        if (widget->metaObject() == &QLabel::staticMetaObject) {
            auto *label = static_cast<QLabel *>(widget);
            const QString name = label->objectName();
            // isHidden tells of a label hidden itself, not of one whose window has not been shown
            // yet, so captions can be applied before the form opens.
            if (!label->isHidden() && !kept.contains(name) && !name.contains(QLatin1String("LB_FixedFlag"))) {
                const QString caption = CustomLabelCaption(labels, label->text());
                label->setText(caption);
                QFont font = label->font();
                // The size counts the closing colon: four characters plus colon make 5 and get 9
                // points, five plus colon make 6 and get 7, longer ones get 6.
                font.setPointSize(caption.size() <= 5 ? 9 : caption.size() == 6 ? 7 : 6);
                label->setFont(font);
            }
            continue;
        }
        // Other widgets, derived labels included, keep their own text but are searched for plain
        // labels further down.
        ApplyLabelCaptions(labels, widget);
    }
}

void ApplyLabelCaptions(QWidget *container)
{
    if (const MemTable *t = tables().labelCfg)
        ApplyLabelCaptions(*t, container);
}

void CheckAllBoxes(QWidget *panel, bool state)
{
    if (!panel)
        return;
    const QObjectList children = panel->children();
    for (QObject *child : children) {
        // The exact class test also passes over layouts and other children that are not widgets,
        // and makes the cast below valid.
        if (child->metaObject() != &QCheckBox::staticMetaObject)
            continue;
        auto *box = static_cast<QCheckBox *>(child);
        // A box already in the wanted state emits no toggled signal.
        if (box->isEnabled())
            box->setChecked(state);
    }
}

// Keys "saleid,billtype" with the rows goodsname and qty, the second with s_bycolname unit, give
// "saleid,billtype,goodsname,qty,unit". The order is that of the table's rows, and a field named
// twice is listed twice.
QString GridFieldList(const MemTable &settings, const QString &keyFields)
{
    QString fields = keyFields;
    const int field = settings.fieldIndex(QStringLiteral("s_truecolname"));
    const int second = settings.fieldIndex(QStringLiteral("s_bycolname"));
    if (field < 0)
        return fields;
    for (int r = 0; r < settings.rowCount(); ++r) {
        fields += QLatin1Char(',') + settings.value(r, field).toString();
        // A table without the s_bycolname field is treated as if every row had it empty.
        const QString by = second < 0 ? QString() : settings.value(r, second).toString();
        if (!by.isEmpty())
            fields += QLatin1Char(',') + by;
    }
    return fields;
}
