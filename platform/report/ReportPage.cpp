/*
 * Holds a page design's copying, its paper sizes and the table through which its properties are
 * read and set by name. Paper width and height are stored as for portrait, and sizeMm swaps them
 * for landscape. Setting the paper property goes through setPaper, so a named size overwrites a
 * width or height that was set before it.
 */
#include "platform/report/ReportPage.h"

namespace {
struct Paper
{
    const char *name;
    double w, h;
};
constexpr Paper kPapers[] = {{"A3", 297, 420},         {"A4", 210, 297},       {"A5", 148, 210},
                             {"A6", 105, 148},         {"B4", 250, 353},       {"B5", 176, 250},
                             {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6}};
} // namespace

// The bands sit in unique_ptr, which rules out a generated copy, so the work is left to the
// assignment operator.
ReportPage::ReportPage(const ReportPage &other) : ReportElement(other)
{
    *this = other;
}

ReportPage &ReportPage::operator=(const ReportPage &other)
{
    // Without this test, a self-assignment would clear the very bands it is about to copy.
    if (this == &other)
        return *this;
    ReportElement::operator=(other);
    paper = other.paper;
    paperWidth = other.paperWidth;
    paperHeight = other.paperHeight;
    orientation = other.orientation;
    leftMargin = other.leftMargin;
    topMargin = other.topMargin;
    rightMargin = other.rightMargin;
    bottomMargin = other.bottomMargin;
    fontFamily = other.fontFamily;
    fontSize = other.fontSize;
    visible = other.visible;
    bands.clear();
    // Each band is copied into a new object, so the two pages share none and can be edited apart.
    // A field added to the class must be added to this operator too, or copies lose it.
    for (const auto &b : other.bands)
        bands.push_back(std::make_unique<ReportBand>(*b));
    return *this;
}

// Ignores case and accepts a null sizeMm, for a caller that wants just to know whether the name
// exists. For an unknown name sizeMm is left as it was.
bool ReportPage::paperSize(const QString &paperName, QSizeF *sizeMm)
{
    for (const Paper &p : kPapers) {
        if (paperName.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) {
            if (sizeMm)
                *sizeMm = QSizeF(p.w, p.h);
            return true;
        }
    }
    return false;
}

bool ReportPage::setPaper(const QString &paperName)
{
    QSizeF s;
    if (paperSize(paperName, &s)) {
        paper = paperName;
        paperWidth = s.width();
        paperHeight = s.height();
        return true;
    }
    // "Custom" keeps the width and height as they are. An unknown name returns false and changes
    // nothing.
    if (paperName.compare(u"Custom", Qt::CaseInsensitive) == 0) {
        paper = QStringLiteral("Custom");
        return true;
    }
    return false;
}

QSizeF ReportPage::sizeMm() const
{
    return orientation == Orientation::Landscape ? QSizeF(paperHeight, paperWidth)
                                                 : QSizeF(paperWidth, paperHeight);
}

ReportObject *ReportPage::findObject(const QString &objectName) const
{
    for (const auto &b : bands)
        if (ReportObject *o = b->findObject(objectName))
            return o;
    return nullptr;
}

const ReportPropertyList &ReportPage::propertyList() const
{
    // Built once, on first use, and shared by all pages. The accessors therefore take the element
    // as an argument and cast it to ReportPage.
    static const ReportPropertyList list = [] {
        ReportPropertyList l;
        l.text("name", &ReportPage::name);
        l.add(
            {QStringLiteral("paper")},
            [](const ReportElement &e) { return QVariant(static_cast<const ReportPage &>(e).paper); },
            [](ReportElement &e, const QVariant &v) {
                return static_cast<ReportPage &>(e).setPaper(v.toString().trimmed());
            });
        // Makes a number property held to 0 to 10000, zero included. A value such as -1 or "abc"
        // is refused and the old one stays.
        const auto positive = [&l](const char *name, double ReportPage::*m) {
            l.add(
                {QString::fromLatin1(name), ReportPropertyType::Number},
                [m](const ReportElement &e) { return QVariant(static_cast<const ReportPage &>(e).*m); },
                [m](ReportElement &e, const QVariant &v) {
                    double d = 0;
                    if (!ReportPropertyList::toNumber(v, d) || d < 0 || d > 10000)
                        return false;
                    static_cast<ReportPage &>(e).*m = d;
                    return true;
                });
        };
        positive("paperWidth", &ReportPage::paperWidth);
        positive("paperHeight", &ReportPage::paperHeight);
        l.choice("orientation", &ReportPage::orientation,
                 {QStringLiteral("portrait"), QStringLiteral("landscape")});
        positive("leftMargin", &ReportPage::leftMargin);
        positive("topMargin", &ReportPage::topMargin);
        positive("rightMargin", &ReportPage::rightMargin);
        positive("bottomMargin", &ReportPage::bottomMargin);
        l.text("fontFamily", &ReportPage::fontFamily);
        l.number("fontSize", &ReportPage::fontSize);
        l.boolean("visible", &ReportPage::visible);
        return l;
    }();
    return list;
}
