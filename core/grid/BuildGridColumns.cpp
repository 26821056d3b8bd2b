/*
 * Turns grid settings rows into column definitions, a field list and summaries, and puts such a
 * result onto a grid. BuildGridColumns only reads its arguments and returns a value, while
 * ApplyGridColumns is the step that changes the grid. The small item functions supply fixed value
 * lists for image columns, pairing a stored number with its text and, where there is one, its
 * icon. ReadRemarkNames fetches a list of names from the server through the caller's table and
 * client.
 */
#include "core/grid/BuildGridColumns.h"

#include "core/grid/GridStateImages.h"
#include "core/numbers/NumberFormats.h"
#include "core/protocol/RecordRequests.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"
#include "platform/grid/PopupColumnDelegate.h"

namespace {

// The settings columns of one row, by name; a column the rows lack reads as empty.
class GridSettingsRow
{
public:
    GridSettingsRow(const MemTable &table, int row) : m_table(table), m_row(row) {}

    QVariant value(const char *name) const
    {
        const int c = m_table.fieldIndex(QLatin1String(name));
        return c < 0 ? QVariant() : m_table.value(m_row, c);
    }
    QString text(const char *name) const { return value(name).toString(); }
    int number(const char *name) const { return value(name).toInt(); }
    // Yes/no columns come as booleans from the server and as Access's -1 from the local file.
    bool flag(const char *name) const
    {
        // A missing column or a null value converts to 0 and so reads as off; 1 and -1 both read
        // as on.
        const QVariant v = value(name);
        return v.typeId() == QMetaType::Bool ? v.toBool() : v.toInt() != 0;
    }

private:
    // Held by reference, so the table must outlive this object; BuildGridColumns makes a new one
    // for each row it reads.
    const MemTable &m_table;
    int m_row;
};

GridSummaryItem gridBuildSummary(const QString &field, int kindCode, int positionCode, const QString &format)
{
    GridSummaryItem item;
    item.fieldName = field;
    item.kind = SummaryKindFromCode(kindCode);
    item.position = SummaryPositionFromCode(positionCode);
    item.format = format;
    return item;
}

// The caption travels as the format of a Count item in the footer, so labels and real totals share
// one type and the same lists.
GridSummaryItem gridBuildLabel(const QString &field, const QString &text)
{
    GridSummaryItem item;
    item.fieldName = field;
    item.kind = SummaryKind::Count;
    item.position = SummaryPosition::Footer;
    item.format = text;
    return item;
}

GridComboItem gridBuildItem(int value, const QString &text, GridImageList list, int image)
{
    return {value, text, GridStateImage(list, image)};
}

} // namespace

// Makes one column per settings row, in row order. Field names are appended with a comma in front,
// so keyFields should hold at least one name: "id" with a row "a" (second field "b") and a row "c"
// gives "id,a,b,c". An inactive settings table gives the key fields alone and no columns.
GridColumnsBuild BuildGridColumns(const MemTable &settings, const GridBuildOptions &options,
                                  const QStringList &lineRemarks)
{
    GridColumnsBuild build;
    build.fieldList = options.keyFields;
    if (!settings.isActive())
        return build;
    // The local defaults (keyed by recid) are a first guess that the grid widens to the
    // values it shows; the widths of an operator's own rows are his and stay as saved.
    const bool defaultRows = settings.fieldIndex(QStringLiteral("recid")) >= 0;
    for (int r = 0; r < settings.rowCount(); ++r) {
        const GridSettingsRow row(settings, r);
        int kind = row.number("d_colproperties");
        // Changed before the editor kind is derived, so such a column also skips the ComboBox case
        // below and gets no remark list.
        if (options.comboAsText && kind == int(GridEditorKind::ComboBox))
            kind = int(GridEditorKind::Text);

        GridColumn column;
        column.fieldName = row.text("s_truecolname");
        build.fieldList += QLatin1Char(',') + column.fieldName;
        // The second field joins the field list only; it gets no column of its own.
        const QString second = row.text("s_bycolname");
        if (!second.isEmpty())
            build.fieldList += QLatin1Char(',') + second;
        column.caption = row.text("m_colcaption");
        column.width = row.number("m_colwidth");
        column.widenToText = defaultRows;
        column.headerAlignment = Qt::AlignCenter;
        column.editorKind = GridEditorKindFromCode(kind);
        column.readOnly = row.flag("d_readonly");
        // A hidden column is still built and its field still listed, so column indexes keep
        // matching the settings rows.
        column.visible = !options.hiddenFields.contains(column.fieldName);
        // Read for every column because the summaries below use it too, even where the column
        // itself takes no display format.
        const QString format = ConfiguredDisplayFormat(row.text("d_coldisplayformat"));

        switch (column.editorKind) {
        case GridEditorKind::ImageCombo:
            // A non-empty everyImageCombo replaces the lists by field name for all image columns.
            // Otherwise a field without an entry gets an empty list.
            column.imageItems = options.everyImageCombo.isEmpty() ? options.valueLists.value(column.fieldName)
                                                                  : options.everyImageCombo;
            break;
        case GridEditorKind::Currency:
            // With the option off, the column keeps the defaults of GridColumn for decimals and
            // format.
            if (options.currency) {
                column.decimalPlaces = row.number("d_decimalplaces");
                column.displayFormat = format;
            }
            break;
        case GridEditorKind::Popup:
            // -1: no panel; the window's binder gives the others theirs.
            column.popupPicker = options.popupPanels ? row.number("d_popupcontrolflag") : -1;
            break;
        case GridEditorKind::Calculator:
            if (options.calculatorFormat)
                column.displayFormat = format;
            break;
        case GridEditorKind::ComboBox:
            // Only the d_remark field is given items here; other combo columns leave this function
            // without any.
            if (options.remarkCombos && column.fieldName == QLatin1String("d_remark"))
                column.comboItems = lineRemarks;
            break;
        default:
            break;
        }

        // Remembers that this column already carries a figure, so that the label below is not
        // added to the same column.
        bool summarized = false;
        if (options.grouping) {
            // Assigned, not appended: there is at most one group field, and a later row with the
            // same field name just sets it again.
            if (!options.groupField.isEmpty() && column.fieldName == options.groupField)
                build.groupFields = {column.fieldName};
            if (row.flag("d_groupfooter")) {
                build.groupSummaries.append(gridBuildSummary(column.fieldName,
                                                             row.number("d_groupfooterkind"),
                                                             row.number("d_groupfooterposition"), format));
                summarized = true;
            }
        }
        if (options.footerTotals) {
            if (row.flag("d_footer")) {
                build.footerSummaries.append(gridBuildSummary(column.fieldName,
                                                              row.number("d_totalfooterkind"),
                                                              row.number("d_totalfooterposition"), format));
                summarized = true;
            }
            // labelRow counts from 1, so 1 means the first settings row. If that column has a
            // footer or group figure, no label is added at all, as no other row is tried. The
            // label for group footers also depends on footerTotals, being inside its branch.
            if (!summarized && r + 1 == options.labelRow) {
                build.footerSummaries.append(gridBuildLabel(column.fieldName, QStringLiteral("合计")));
                if (options.grouping)
                    build.groupSummaries.append(gridBuildLabel(column.fieldName, QStringLiteral("小计")));
            }
        }
        build.columns.append(column);
    }
    return build;
}

void ApplyGridColumns(DataGrid *grid, const GridColumnsBuild &build, const GridPopupBinder &bindPopup)
{
    if (!grid)
        return;
    // The old columns go first and the new ones are in place before summaries and group fields,
    // which refer to them by field name.
    grid->clearColumns();
    grid->setColumns(build.columns);
    for (const GridSummaryItem &item : build.footerSummaries)
        grid->addFooterSummary(item);
    for (const GridSummaryItem &item : build.groupSummaries)
        grid->addGroupSummary(item);
    // Called with an empty list as well, so a build without grouping is passed on to the grid too.
    grid->setGroupFields(build.groupFields);
    if (!bindPopup)
        return;
    for (int c = 0; c < build.columns.size(); ++c) {
        const GridColumn &column = build.columns.at(c);
        if (column.editorKind != GridEditorKind::Popup)
            continue;
        // The delegates are looked up only after setColumns, by the column's index in the build. A
        // Popup column whose delegate is missing or of another type is passed over without
        // binding.
        if (auto *delegate = qobject_cast<PopupColumnDelegate *>(grid->itemDelegateForColumn(c)))
            bindPopup(c, column, delegate);
    }
}

QVector<GridComboItem> BillStateItems(int count)
{
    static const char16_t *const texts[] = {u"待审核", u"已审核", u"已作废"};
    QVector<GridComboItem> items;
    // The cap keeps the index inside the three texts: a count of 2 gives states 0 and 1, 5 gives
    // all three, and 0 or less gives none. The state number also serves as the image index.
    for (int v = 0; v < std::min(count, 3); ++v)
        items.append(gridBuildItem(v, QString::fromUtf16(texts[v]), GridImageList::BillStatus, v));
    return items;
}

QVector<GridComboItem> PrintQtyItems()
{
    // Only 0 has an entry; other quantities have no text or icon from this list.
    return {gridBuildItem(0, QStringLiteral("待打印"), GridImageList::PrintStatus, 0)};
}

QVector<GridComboItem> BillSourceItems()
{
    return {gridBuildItem(0, QStringLiteral("电脑端"), GridImageList::BillSource, 0),
            gridBuildItem(1, QStringLiteral("手机端"), GridImageList::BillSource, 1)};
}

QVector<GridComboItem> PriceLevelItems()
{
    static const char16_t *const texts[] = {u"单价1",      u"单价2",        u"单价3",
                                            u"单价4",      u"单价5",        u"单价6",
                                            u"最新历史价", u"客户产品价格", u"客户最新历史价"};
    QVector<GridComboItem> items;
    // The value is the index into the texts, so 0 is 单价1 and 6 is 最新历史价. The bound must match the
    // number of texts. These items carry an empty icon.
    for (int v = 0; v < 9; ++v)
        items.append({v, QString::fromUtf16(texts[v]), QIcon()});
    return items;
}

// Fills the caller's table with the request and copies the names out of it, so the rows remain in
// the table afterwards. A typeflag of 3 gives the condition "useflag=0 and typeflag=3", and the
// names keep the order of the rows, sorted by defaultflag and then by name.
QStringList ReadRemarkNames(MemTable &table, HttpClient &client, int typeflag)
{
    SrvGetPackData(table, client, 0, QStringLiteral("aa_remark a"), QStringLiteral("name"),
                   QStringLiteral("defaultflag asc,name asc"), 1,
                   QStringLiteral("useflag=0 and typeflag=") + QString::number(typeflag));
    QStringList names;
    // A table left inactive by the read and one without the name column both give an empty list,
    // so the caller cannot tell them from a read without rows.
    const int c = table.isActive() ? table.fieldIndex(QStringLiteral("name")) : -1;
    if (c < 0)
        return names;
    for (int r = 0; r < table.rowCount(); ++r)
        names.append(table.value(r, c).toString());
    return names;
}
