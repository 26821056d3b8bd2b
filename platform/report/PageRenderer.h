#pragma once

#include "platform/report/PreparedPage.h"

#include <QPainter>

// Replays a prepared page on any painter: screen, printer, PDF or image. The painter's
// coordinates must be pixels at 96 dpi (scale it for other resolutions).
class PageRenderer
{
public:
    static void render(QPainter &painter, const PreparedPage &page);
    static void renderCommand(QPainter &painter, const ReportDrawCommand &command);
    // The page as an image at the given resolution, on white.
    static QImage toImage(const PreparedPage &page, double dpi, QImage::Format format = QImage::Format_RGB32);
    static void drawFrame(QPainter &painter, const QRectF &rect, const ReportFrame &frame);
};
