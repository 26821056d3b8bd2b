#pragma once

#include "platform/report/ReportDrawCommand.h"

#include <QMarginsF>
#include <QSizeF>
#include <QVector>

// One page of a prepared report: its paper size in pixels at 96 dpi, what is drawn, and the
// margins of its design in millimetres (already inside the drawing; a page setup starts
// from them).
struct PreparedPage
{
    QSizeF size;
    QVector<ReportDrawCommand> commands;
    QMarginsF marginsMm;

    QSizeF sizeMm() const { return size * (25.4 / 96.0); }
};
