/*
 * Copies a report band together with the objects it owns, finds one of those objects by name, and
 * describes the band's fields as named properties. The copy constructor hands over to the
 * assignment operator, so the copied fields are listed in one place. The names of the band kinds
 * serve the choice property and must keep the order of the Kind enum.
 */
#include "platform/report/ReportBand.h"

ReportBand::ReportBand(const ReportBand &other) : ReportElement(other)
{
    *this = other;
}

ReportBand &ReportBand::operator=(const ReportBand &other)
{
    // Without this check, clearing the objects below would destroy the very ones about to be
    // cloned.
    if (this == &other)
        return *this;
    ReportElement::operator=(other);
    kind = other.kind;
    height = other.height;
    visible = other.visible;
    stretch = other.stretch;
    dataset = other.dataset;
    rowCount = other.rowCount;
    columns = other.columns;
    columnWidth = other.columnWidth;
    columnGap = other.columnGap;
    copiesField = other.copiesField;
    dataBand = other.dataBand;
    groupHeader = other.groupHeader;
    condition = other.condition;
    startNewPage = other.startNewPage;
    printOnFirstPage = other.printOnFirstPage;
    printOnLastPage = other.printOnLastPage;
    repeatOnEveryPage = other.repeatOnEveryPage;
    // The objects are held by unique_ptr, so each band needs clones of its own; the previous ones
    // are freed here.
    objects.clear();
    for (const auto &o : other.objects)
        objects.push_back(o->clone());
    return *this;
}

QStringList ReportBand::kindNames()
{
    // The position is the enum's number: MasterData is 3 in both.
    return {QStringLiteral("ReportTitle"), QStringLiteral("PageHeader"),    QStringLiteral("ColumnHeader"),
            QStringLiteral("MasterData"),  QStringLiteral("GroupHeader"),   QStringLiteral("GroupFooter"),
            QStringLiteral("DataFooter"),  QStringLiteral("ReportSummary"), QStringLiteral("PageFooter")};
}

ReportObject *ReportBand::findObject(const QString &objectName) const
{
    // The first match wins, ignoring case; the band keeps ownership of the result.
    for (const auto &o : objects)
        if (o->name.compare(objectName, Qt::CaseInsensitive) == 0)
            return o.get();
    return nullptr;
}

const ReportPropertyList &ReportBand::propertyList() const
{
    // Built once, on the first call, and shared by all bands: it holds pointers to members, not
    // values.
    static const ReportPropertyList list = [] {
        ReportPropertyList l;
        l.text("name", &ReportBand::name);
        l.choice("kind", &ReportBand::kind, kindNames());
        l.number("height", &ReportBand::height);
        l.boolean("visible", &ReportBand::visible);
        l.boolean("stretch", &ReportBand::stretch);
        l.text("dataset", &ReportBand::dataset);
        l.integer("rowCount", &ReportBand::rowCount);
        l.integer("columns", &ReportBand::columns);
        l.number("columnWidth", &ReportBand::columnWidth);
        l.number("columnGap", &ReportBand::columnGap);
        l.text("copiesField", &ReportBand::copiesField);
        l.text("dataBand", &ReportBand::dataBand);
        l.text("groupHeader", &ReportBand::groupHeader);
        l.text("condition", &ReportBand::condition);
        l.boolean("startNewPage", &ReportBand::startNewPage);
        l.boolean("printOnFirstPage", &ReportBand::printOnFirstPage);
        l.boolean("printOnLastPage", &ReportBand::printOnLastPage);
        l.boolean("repeatOnEveryPage", &ReportBand::repeatOnEveryPage);
        return l;
    }();
    return list;
}
