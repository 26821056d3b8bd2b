/*
 * Draws the small status pictures in code and returns them as lists in which the position is the
 * meaning. Each picture goes through drawImage, which prepares a transparent square and hands its
 * painter to a drawing function. The bill statuses add a layer: badge paints the disc and sets the
 * white pen, and a mark function draws only its strokes. Nothing is cached, so each call of a list
 * function draws its pictures anew.
 */
#include "shell/pictures/StatusImages.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <functional>

namespace {

// The coordinates below are written for this size and do not scale with it; changing it alone
// would leave the drawings in a corner or cut them off.
constexpr int kImageSize = 24;

QImage drawImage(const std::function<void(QPainter &)> &paint)
{
    QImage image(kImageSize, kImageSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before anything is drawn on it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    p.end();
    return image;
}

// A round badge with a white mark drawn over it.
QImage badge(const QColor &colour, const std::function<void(QPainter &)> &mark)
{
    return drawImage([&](QPainter &p) {
        p.setPen(QPen(colour.darker(130), 1));
        p.setBrush(colour);
        // The disc runs from 1.5 to 22.5 and its 1-pixel outline reaches 1 and 23, just inside the
        // picture. Its centre is (12, 12), which the marks are laid out around.
        p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
        // Pen and brush must be set before the mark runs, since the marks rely on them: round caps
        // finish the strokes, and the empty brush keeps closed shapes hollow.
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        mark(p);
    });
}

void clockMark(QPainter &p)
{
    // Both hands start at the disc's centre.
    p.drawLine(QPointF(12, 12), QPointF(12, 6.5));
    p.drawLine(QPointF(12, 12), QPointF(16, 14));
}

void tickMark(QPainter &p)
{
    p.drawPolyline(QPolygonF{QPointF(7, 12.5), QPointF(10.5, 16), QPointF(17, 8.5)});
}

void crossMark(QPainter &p)
{
    p.drawLine(QPointF(8, 8), QPointF(16, 16));
    p.drawLine(QPointF(16, 8), QPointF(8, 16));
}

void plusMark(QPainter &p)
{
    p.drawLine(QPointF(12, 7), QPointF(12, 17));
    p.drawLine(QPointF(7, 12), QPointF(17, 12));
}

void minusMark(QPainter &p)
{
    p.drawLine(QPointF(7, 12), QPointF(17, 12));
}

void penMark(QPainter &p)
{
    p.drawLine(QPointF(8, 16), QPointF(16, 8));
    p.drawLine(QPointF(7, 17), QPointF(9, 17));
}

void arrowInMark(QPainter &p)
{
    p.drawLine(QPointF(6, 12), QPointF(15, 12));
    p.drawPolyline(QPolygonF{QPointF(11.5, 8.5), QPointF(15, 12), QPointF(11.5, 15.5)});
    p.drawLine(QPointF(18, 7), QPointF(18, 17));
}

void arrowOutMark(QPainter &p)
{
    // The arrow of arrowInMark moved 3 to the right, with the bar on the left so that it points
    // away from it.
    p.drawLine(QPointF(9, 12), QPointF(18, 12));
    p.drawPolyline(QPolygonF{QPointF(14.5, 8.5), QPointF(18, 12), QPointF(14.5, 15.5)});
    p.drawLine(QPointF(6, 7), QPointF(6, 17));
}

void infoMark(QPainter &p)
{
    // A point takes the pen's width and round cap, so it shows as a dot 2.4 across.
    p.drawPoint(QPointF(12, 7.5));
    p.drawLine(QPointF(12, 11), QPointF(12, 17));
}

void searchMark(QPainter &p)
{
    // Stays a ring because badge has cleared the brush.
    p.drawEllipse(QRectF(7, 7, 7, 7));
    p.drawLine(QPointF(13.5, 13.5), QPointF(17, 17));
}

QImage printer(const QColor &body, bool done)
{
    return drawImage([&](QPainter &p) {
        p.setPen(QPen(body.darker(140), 1));
        p.setBrush(Qt::white);
        // The order makes the overlaps: the body, drawn next, hides the lower edge of this sheet,
        // and the sheet coming out is drawn last to lie over the body. The half coordinates centre
        // the 1-pixel outline on whole pixels, which keeps straight edges sharp.
        p.drawRect(QRectF(7.5, 2.5, 9, 7)); // paper in
        p.setBrush(body);
        p.drawRoundedRect(QRectF(2.5, 8.5, 19, 9), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 14.5, 11, 7)); // paper out
        if (done) {
            p.setPen(QPen(QColor(0, 150, 60), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // The tick stays within the lower sheet, which spans 6.5 to 17.5 across and 14.5 to
            // 21.5 down.
            p.drawPolyline(QPolygonF{QPointF(8.5, 18), QPointF(11, 20.3), QPointF(15.5, 15.8)});
        }
    });
}

QImage computer()
{
    return drawImage([](QPainter &p) {
        const QColor frame(40, 90, 160);
        p.setPen(QPen(frame.darker(130), 1));
        p.setBrush(frame);
        p.drawRoundedRect(QRectF(2.5, 3.5, 19, 13), 1.5, 1.5);
        p.setBrush(QColor(170, 210, 250));
        p.drawRect(QRectF(4.5, 5.5, 15, 9));
        p.setBrush(frame);
        // Stand and foot are drawn after the screen and join on at 16.5 and 19.5, the lower edges
        // of the parts above.
        p.drawRect(QRectF(10.5, 16.5, 3, 3));
        p.drawRoundedRect(QRectF(6.5, 19.5, 11, 2), 1, 1);
    });
}

QImage phone()
{
    return drawImage([](QPainter &p) {
        const QColor frame(30, 140, 90);
        p.setPen(QPen(frame.darker(130), 1));
        p.setBrush(frame);
        p.drawRoundedRect(QRectF(6.5, 1.5, 11, 21), 2.5, 2.5);
        p.setBrush(QColor(190, 240, 215));
        p.drawRect(QRectF(8.5, 4.5, 7, 13));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(11, 18.8, 2, 2));
    });
}

} // namespace

QList<QImage> StatusImages::billStatus()
{
    // The numbers are list positions: a picture inserted in the middle would shift the meaning of
    // all that follow, so new ones belong at the end.
    return {
        badge(QColor(240, 150, 20), clockMark),    // 0 待审核
        badge(QColor(40, 160, 70), tickMark),      // 1 已审核
        badge(QColor(150, 150, 150), crossMark),   // 2 已作废
        badge(QColor(40, 110, 200), plusMark),     // 3 new
        badge(QColor(230, 120, 30), penMark),      // 4 changed
        badge(QColor(210, 50, 50), minusMark),     // 5 deleted
        badge(QColor(40, 160, 170), arrowInMark),  // 6 logged in
        badge(QColor(120, 90, 180), arrowOutMark), // 7 logged out
        badge(QColor(60, 130, 220), infoMark),     // 8 information
        badge(QColor(100, 100, 110), searchMark),  // 9 looked up
    };
}

QList<QImage> StatusImages::printStatus()
{
    // Position 0 is the grey printer without a tick, position 1 the blue one with it.
    return {printer(QColor(150, 150, 150), false), printer(QColor(60, 120, 200), true)};
}

QList<QImage> StatusImages::billSource()
{
    // Position 0 is the computer, position 1 the phone.
    return {computer(), phone()};
}
