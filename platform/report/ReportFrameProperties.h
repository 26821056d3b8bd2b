/*
 * Builds property entries that let an element's frame be read and written by name, wherever its
 * class keeps the ReportFrame. The template captures a pointer to the member in two small
 * accessors, and each entry's getter and setter reaches the frame through them. The static helpers
 * hold the parsing that does not depend on the class.
 */
#pragma once

#include "platform/report/ReportFrame.h"
#include "platform/report/ReportPropertyList.h"

// The frame's properties for any class that has a ReportFrame member: "frame" names the
// sides ("all", "none" or a list such as "left,bottom"), "frameWidth" sets the width of
// those sides, and "frameLeftWidth" … "frameBottomWidth" give one side its own width.
class ReportFrameProperties
{
public:
    // The entries cast the element to T without a check, so the list may only be used with
    // elements of type T. The accessors capture m by value and are copied into the entries, which
    // therefore stay usable after make returns.
    template <class T> static ReportPropertyList make(ReportFrame T::*m)
    {
        ReportPropertyList l;
        const auto get = [m](const ReportElement &e) -> const ReportFrame & {
            return static_cast<const T &>(e).*m;
        };
        const auto set = [m](ReportElement &e) -> ReportFrame & { return static_cast<T &>(e).*m; };
        l.add(
            {QStringLiteral("frame")}, [get](const ReportElement &e) { return QVariant(sidesText(get(e))); },
            [set](ReportElement &e, const QVariant &v) { return setSides(set(e), v.toString()); });
        l.add(
            {QStringLiteral("frameWidth"), ReportPropertyType::Number},
            [get](const ReportElement &e) { return QVariant(commonWidth(get(e))); },
            [set](ReportElement &e, const QVariant &v) { return setCommonWidth(set(e), v); });
        static const char *const kSideNames[4] = {"frameLeftWidth", "frameTopWidth", "frameRightWidth",
                                                  "frameBottomWidth"};
        // Setting frameWidth overwrites every visible side, so a side's own width has to be
        // applied after it to survive. The names follow ReportFrame::Side.
        for (int side = 0; side < 4; ++side) {
            l.add(
                {QString::fromLatin1(kSideNames[side]), ReportPropertyType::Number},
                [get, side](const ReportElement &e) {
                    // Only a side that differs from the common width is worth writing.
                    const ReportFrame &f = get(e);
                    // With lineWidth 1 and widths {2,1,0,0}, only frameLeftWidth returns a value.
                    return f.width[side] > 0 && f.width[side] != f.lineWidth ? QVariant(f.width[side])
                                                                             : QVariant();
                },
                [set, side](ReportElement &e, const QVariant &v) {
                    double w = 0;
                    // Unlike the common width, 0 is accepted here and switches the side off.
                    // Parsing into a local leaves the frame untouched when the value is refused.
                    if (!ReportPropertyList::toNumber(v, w) || w < 0)
                        return false;
                    set(e).width[side] = w;
                    return true;
                });
        }
        l.add(
            {QStringLiteral("frameColor"), ReportPropertyType::Color},
            [get](const ReportElement &e) { return QVariant(ReportPropertyList::colorName(get(e).color)); },
            [set](ReportElement &e, const QVariant &v) {
                return ReportPropertyList::toColor(v, set(e).color);
            });
        l.add(
            {QStringLiteral("frameStyle"), ReportPropertyType::Choice, styleNames()},
            [get](const ReportElement &e) { return QVariant(styleNames().value(int(get(e).style))); },
            [set](ReportElement &e, const QVariant &v) {
                // The choice is resolved to an index first and cast to the enum only on success.
                int i = 0;
                if (!ReportPropertyList::toChoice(v, styleNames(), i))
                    return false;
                set(e).style = ReportFrame::Style(i);
                return true;
            });
        return l;
    }

    static QString sidesText(const ReportFrame &f);
    static bool setSides(ReportFrame &f, const QString &text);
    // Taken from lineWidth and not from the sides, so it is known even when none is on.
    static double commonWidth(const ReportFrame &f) { return f.lineWidth; }
    static bool setCommonWidth(ReportFrame &f, const QVariant &v);
    static QStringList styleNames();
};
