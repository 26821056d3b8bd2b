/*
 * Reads and writes a ReportFrame through property values: a list of sides, a common width and the
 * style names. The width array holds which sides are on, and lineWidth holds the width for sides
 * switched on later.
 */
#include "platform/report/ReportFrameProperties.h"

namespace {
// In the order of ReportFrame::Side, as the position indexes width.
const char *const kSides[4] = {"left", "top", "right", "bottom"};
}

// A frame with no sides gives an empty text, which setSides reads back as none.
QString ReportFrameProperties::sidesText(const ReportFrame &f)
{
    QStringList on;
    for (int i = 0; i < 4; ++i)
        if (f.width[i] > 0)
            on << QString::fromLatin1(kSides[i]);
    if (on.size() == 4)
        return QStringLiteral("all");
    return on.join(u',');
}

// The whole list is parsed before the frame is touched, so an unknown name leaves it unchanged.
bool ReportFrameProperties::setSides(ReportFrame &f, const QString &text)
{
    bool wanted[4] = {false, false, false, false};
    const QString t = text.trimmed().toLower();
    if (t == u"all") {
        for (bool &w : wanted)
            w = true;
    } else if (!t.isEmpty() && t != u"none") {
        for (const QString &part : t.split(u',', Qt::SkipEmptyParts)) {
            const QString p = part.trimmed();
            int side = -1;
            for (int i = 0; i < 4; ++i)
                if (p == QLatin1String(kSides[i]))
                    side = i;
            if (side < 0)
                return false;
            wanted[side] = true;
        }
    }
    const double w = commonWidth(f);
    // A side already on keeps its width: {2,0,0,0} with lineWidth 1 and "left,top" becomes
    // {2,1,0,0}.
    for (int i = 0; i < 4; ++i)
        f.width[i] = wanted[i] ? (f.width[i] > 0 ? f.width[i] : w) : 0;
    return true;
}

// Sides that are off stay off but take this width when switched on later.
bool ReportFrameProperties::setCommonWidth(ReportFrame &f, const QVariant &v)
{
    double w = 0;
    if (!ReportPropertyList::toNumber(v, w) || w <= 0)
        return false;
    for (double &side : f.width)
        if (side > 0)
            side = w;
    f.lineWidth = w;
    return true;
}

// The order must match ReportFrame::Style, since names and values are converted by position.
QStringList ReportFrameProperties::styleNames()
{
    return {QStringLiteral("solid"), QStringLiteral("dash"), QStringLiteral("dot"), QStringLiteral("double")};
}
