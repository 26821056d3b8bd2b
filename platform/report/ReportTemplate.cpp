/*
 * Copies, clears and searches a template that owns its pages through unique_ptr. Copy construction
 * goes through the copy assignment, which makes a new page for each old one, so two templates
 * share no page. Pointers returned by the searches belong to the template and die with its pages.
 */
#include "platform/report/ReportTemplate.h"

ReportTemplate::ReportTemplate(const ReportTemplate &other) : ReportElement(other)
{
    *this = other;
}

ReportTemplate &ReportTemplate::operator=(const ReportTemplate &other)
{
    // Without this test, self-assignment would clear the very pages it is about to copy.
    if (this == &other)
        return *this;
    ReportElement::operator=(other);
    description = other.description;
    baseDir = other.baseDir;
    pages.clear();
    for (const auto &p : other.pages)
        pages.push_back(std::make_unique<ReportPage>(*p));
    return *this;
}

void ReportTemplate::clear()
{
    name.clear();
    description.clear();
    pages.clear();
}

ReportObject *ReportTemplate::findObject(const QString &objectName) const
{
    for (const auto &p : pages)
        if (ReportObject *o = p->findObject(objectName))
            return o;
    return nullptr;
}

ReportBand *ReportTemplate::findBand(const QString &bandName) const
{
    // With duplicate names, the first band in page order, then band order, is returned.
    for (const auto &p : pages)
        for (const auto &b : p->bands)
            if (b->name.compare(bandName, Qt::CaseInsensitive) == 0)
                return b.get();
    return nullptr;
}

const ReportPropertyList &ReportTemplate::propertyList() const
{
    static const ReportPropertyList list = [] {
        ReportPropertyList l;
        l.text("name", &ReportTemplate::name);
        l.text("description", &ReportTemplate::description);
        return l;
    }();
    return list;
}
