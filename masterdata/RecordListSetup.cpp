/*
 * Derives everything a master list window needs to read, edit and guard one kind of record from a
 * record word and a rights module, and adds the batch entries to its menu. Make builds the names
 * and rights codes by joining strings. Like, NameLike and Mode supply the search pieces that fit
 * the view Make names. The batch handlers and MayOpenForm take their rights from the window's
 * setup() when they run, and no state is kept here between calls.
 */
#include "masterdata/RecordListSetup.h"

#include "masterdata/MasterListBatch.h"

#include <QAction>
#include <QMenu>

MasterListWindow::Setup RecordListSetup::Make(const QString &windowClass, const QString &caption,
                                              const QString &record, const QString &rightModule,
                                              bool sendFields)
{
    MasterListWindow::Setup s;
    s.windowClass = windowClass;
    s.caption = caption;
    // With record "goods" the joins give aa_goodstype and goodstypeid for the tree, v_aa_goodslist
    // for the view and goodsid for the key.
    s.treeTable = QStringLiteral("aa_") + record + QStringLiteral("type");
    s.treeKeyField = record + QStringLiteral("typeid");
    // The closing " a" is the alias that the conditions from Like and NameLike put before their
    // columns, so neither side can change alone. updateView below is the same view without the
    // alias.
    s.view = QStringLiteral("v_aa_") + record + QStringLiteral("list a");
    s.keyField = record + QStringLiteral("id");
    s.sort = s.keyField + QStringLiteral(" asc");
    s.sendFields = sendFields;
    s.table = QStringLiteral("aa_") + record;
    s.updateView = QStringLiteral("v_aa_") + record + QStringLiteral("list");
    // Module "01009" gives 0100903 for adding and 0100910 for exporting.
    s.addRight = rightModule + QStringLiteral("03");
    s.editRight = rightModule + QStringLiteral("04");
    s.deleteRight = rightModule + QStringLiteral("05");
    s.exportRight = rightModule + QStringLiteral("10");
    return s;
}

QString RecordListSetup::Like(const char *field, const QString &text)
{
    // Like("name", "ab") gives " a.name like '%ab%'", which matches the text anywhere in the
    // column. The leading space separates it from whatever condition stands before it.
    return QStringLiteral(" a.") + QLatin1String(field) + QStringLiteral(" like '%") + text +
           QStringLiteral("%'");
}

QString RecordListSetup::NameLike(const QString &text)
{
    // The brackets hold the two alternatives together, since an "and" joined to the condition
    // would otherwise bind to only one side of the "or".
    return QStringLiteral(" (a.name like '%") + text + QStringLiteral("%' or a.namecode like '%") + text +
           QStringLiteral("%')");
}

MasterSearchMode RecordListSetup::Mode(const char16_t *caption,
                                       std::function<QString(const QString &)> fragment)
{
    // A caption without a fragment carries an empty std::function, which must be tested before it
    // is called.
    return {QString::fromUtf16(caption), std::move(fragment)};
}

QMenu *RecordListSetup::AddBatchMenu(MasterListWindow *list, const char *name)
{
    auto *menu = new QMenu(QStringLiteral("批量更新"), list->AutoResfreshPop1);
    menu->setObjectName(QLatin1String(name));
    // Both inserts go directly before N8, so their order counts: the submenu first and the
    // separator second leaves the separator between the submenu and N8.
    list->AutoResfreshPop1->insertMenu(list->N8, menu);
    list->AutoResfreshPop1->insertSeparator(list->N8);
    return menu;
}

QAction *RecordListSetup::AddBatchItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    return a;
}

void RecordListSetup::ConnectCategoryBatch(MasterListWindow *list, QAction *item, const QString &record,
                                           const QString &treeCaption)
{
    // The list is also the context object of the connection, so the handler goes with it and never
    // runs on a destroyed window. The right is read at the click, not when the item is connected.
    // "goods" leads to aa_goodstype, goodstypeid and by_goodstype.
    QObject::connect(item, &QAction::triggered, list, [list, record, treeCaption] {
        MasterListBatch::PickCategory(list, list->setup().editRight,
                                      QStringLiteral("aa_") + record + QStringLiteral("type"), treeCaption,
                                      record + QStringLiteral("typeid"),
                                      QStringLiteral("by_") + record + QStringLiteral("type"));
    });
}

void RecordListSetup::ConnectValueBatch(MasterListWindow *list, QAction *item, int kind,
                                        const QString &idField)
{
    QObject::connect(item, &QAction::triggered, list, [list, kind, idField] {
        MasterListBatch::PickValue(list, list->setup().editRight, kind, idField);
    });
}

bool RecordListSetup::MayOpenForm(const MasterListWindow &list, int editFlag)
{
    // Adding needs no row. With any other flag the right is tested first, and then the list must
    // hold a row to change.
    if (editFlag == 0)
        return MasterListWindow::Allowed(list.setup().addRight);
    return MasterListWindow::Allowed(list.setup().editRight) && !list.listIsEmpty();
}
