/*
 * Describes the properties of a text box: the common ones, then its text, font, frame, alignment
 * and layout settings. The list is built once, on the first call, and shared by all memos, so its
 * entries hold no memo and work on the element passed to them.
 */
#include "platform/report/ReportMemo.h"

#include "platform/report/ReportFrameProperties.h"

const ReportPropertyList &ReportMemo::propertyList() const
{
    static const ReportPropertyList list = [] {
        ReportPropertyList l = baseProperties();
        l.text("text", &ReportMemo::text, true);
        // The font's fields sit inside a nested struct, which a pointer to a ReportMemo member
        // cannot reach, so these entries have their own getters and setters. An empty family means
        // the page's.
        l.add(
            {QStringLiteral("fontFamily")},
            [](const ReportElement &e) { return QVariant(static_cast<const ReportMemo &>(e).font.family); },
            [](ReportElement &e, const QVariant &v) {
                static_cast<ReportMemo &>(e).font.family = v.toString();
                return true;
            });
        l.add(
            {QStringLiteral("fontSize"), ReportPropertyType::Number},
            [](const ReportElement &e) { return QVariant(static_cast<const ReportMemo &>(e).font.size); },
            [](ReportElement &e, const QVariant &v) {
                // The number goes straight into the font; 0 stands for the page's size.
                return ReportPropertyList::toNumber(v, static_cast<ReportMemo &>(e).font.size);
            });
        // Adds one switch of the font. The helper refers to l only while the list is being built,
        // but the entries outlive it and so capture the member pointer by value.
        const auto flag = [&l](const char *name, bool ReportFont::*m) {
            l.add(
                {QString::fromLatin1(name), ReportPropertyType::Bool},
                [m](const ReportElement &e) { return QVariant(static_cast<const ReportMemo &>(e).font.*m); },
                [m](ReportElement &e, const QVariant &v) {
                    return ReportPropertyList::toBool(v, static_cast<ReportMemo &>(e).font.*m);
                });
        };
        flag("bold", &ReportFont::bold);
        flag("italic", &ReportFont::italic);
        flag("underline", &ReportFont::underline);
        flag("strikeOut", &ReportFont::strikeOut);
        l.add(
            {QStringLiteral("color"), ReportPropertyType::Color},
            [](const ReportElement &e) {
                return QVariant(ReportPropertyList::colorName(static_cast<const ReportMemo &>(e).font.color));
            },
            [](ReportElement &e, const QVariant &v) {
                return ReportPropertyList::toColor(v, static_cast<ReportMemo &>(e).font.color);
            });
        l.color("background", &ReportMemo::background);
        // Adds the whole group of frame entries, bound to this class's frame member.
        l.append(ReportFrameProperties::make<ReportMemo>(&ReportMemo::frame));
        // Names and enum values are matched by position, here and in the choices below, so a new
        // enumerator needs its name at the same place.
        l.choice("hAlign", &ReportMemo::hAlign,
                 {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right"),
                  QStringLiteral("justify")});
        l.choice("vAlign", &ReportMemo::vAlign,
                 {QStringLiteral("top"), QStringLiteral("center"), QStringLiteral("bottom")});
        l.boolean("wordWrap", &ReportMemo::wordWrap);
        l.boolean("clipped", &ReportMemo::clipped);
        l.choice("stretch", &ReportMemo::stretch,
                 {QStringLiteral("none"), QStringLiteral("grow"), QStringLiteral("maxHeight")});
        l.boolean("allowExpressions", &ReportMemo::allowExpressions);
        // One pattern serves both numbers and dates; ReportFormat::apply tells them apart by its
        // letters.
        l.text("format", &ReportMemo::format);
        l.boolean("hideZeros", &ReportMemo::hideZeros);
        l.number("paddingX", &ReportMemo::paddingX);
        l.number("paddingY", &ReportMemo::paddingY);
        l.number("lineSpacing", &ReportMemo::lineSpacing);
        return l;
    }();
    return list;
}
