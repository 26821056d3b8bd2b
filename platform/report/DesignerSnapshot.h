#pragma once

#include <QVariant>
#include <QVector>

class ReportElement;

// The state of one element as the values of its property list, in list order: what the
// designer's undo keeps. Restoring applies the values in that order, the way the XML reader
// does, so that dependent properties (paper, frame sides) settle as they were.
class DesignerSnapshot
{
public:
    static QVector<QVariant> take(const ReportElement &element);
    static void restore(ReportElement &element, const QVector<QVariant> &values);
};
