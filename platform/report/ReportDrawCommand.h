#pragma once

#include "platform/report/ReportFrame.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

#include <variant>

// The drawing commands of a prepared page, in pixels at 96 dpi from the paper's top left
// corner. Text comes laid out, line by line, so that every output draws the same lines.

struct DrawTextLine
{
    QPointF baseline; // left end of the baseline
    QString text;
};

struct MemoCommand
{
    QRectF rect;
    QColor background;
    ReportFrame frame;
    QFont font;
    QColor color;
    QVector<DrawTextLine> lines;
    QString text; // the whole text, for finding and for spreadsheets
    bool clip = true;
    bool textInside = false; // every line lies within rect: a clip would cut nothing
    int hAlign = 0; // ReportMemo::HAlign
    int vAlign = 0;
    bool wordWrap = true;
};

struct LineCommand
{
    QPointF from;
    QPointF to;
    QColor color;
    double width = 1;
    ReportFrame::Style style = ReportFrame::Style::Solid;
};

struct ShapeCommand
{
    QRectF rect;
    int kind = 0; // ReportShape::Kind
    QColor color;
    double width = 1;
    ReportFrame::Style style = ReportFrame::Style::Solid;
    QColor fill;
    double radius = 0; // pixels
};

struct ImageCommand
{
    QRectF box;    // the object
    QRectF target; // where the picture goes, fitted into the box
    QImage image;
    ReportFrame frame;
};

struct BarsCommand
{
    QRectF rect;
    QColor color;
    QVector<QRectF> bars;
    QVector<DrawTextLine> texts;
    QFont font;
    QString data;
};

struct RichTextCommand
{
    QRectF rect;
    QString html;
    QFont font;
    ReportFrame frame;
    QString plainText;
};

struct CheckCommand
{
    QRectF rect;
    bool checked = false;
    int mark = 0; // ReportCheckBox::Mark
    bool showUnchecked = true;
    QColor color;
    double width = 1;
};

using ReportDrawCommand = std::variant<MemoCommand, LineCommand, ShapeCommand, ImageCommand, BarsCommand,
                                       RichTextCommand, CheckCommand>;
