/*
 * Shows one picture in a scene of its own and keeps the image, its pixmap item and the accumulated
 * turn in step. setImage(), rotate() and clear() change the image and rebuild the item through
 * showImage(); the first two then fit it again. m_fitted decides whether a resize refits the
 * picture; a wheel zoom switches it off until the next fitToView().
 */
#include "attachments/PictureView.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QWheelEvent>

PictureView::PictureView(QWidget *parent) : QGraphicsView(parent), m_notice(new QLabel(this))
{
    setScene(new QGraphicsScene(this));
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setRenderHint(QPainter::SmoothPixmapTransform);
    setBackgroundBrush(palette().dark());
    setAlignment(Qt::AlignCenter);
    m_notice->setObjectName(QStringLiteral("LB_Notice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("color: white; font-size: 11pt;"));
    m_notice->hide();
}

void PictureView::setImage(const QImage &image)
{
    m_image = image;
    m_rotation = 0;
    setNotice(QString());
    showImage();
    fitToView();
}

void PictureView::clear()
{
    m_image = QImage();
    m_rotation = 0;
    showImage();
}

void PictureView::showImage()
{
    scene()->clear();
    // Clearing the scene deletes its items, so the old pointer must be dropped before anything
    // tests m_item.
    m_item = nullptr;
    if (m_image.isNull()) {
        scene()->setSceneRect(QRectF());
        resetTransform();
        return;
    }
    m_item = scene()->addPixmap(QPixmap::fromImage(m_image));
    m_item->setTransformationMode(Qt::SmoothTransformation);
    scene()->setSceneRect(m_item->boundingRect());
}

void PictureView::rotate(int degrees)
{
    if (m_image.isNull() || degrees % 90 != 0)
        return;
    m_image = m_image.transformed(QTransform().rotate(degrees), Qt::FastTransformation);
    // The sign survives % in C++, hence the added 360: a turn of -90 from 0 gives -90, then 270.
    m_rotation = ((m_rotation + degrees) % 360 + 360) % 360;
    showImage();
    fitToView();
}

double PictureView::zoom() const
{
    return transform().m11();
}

void PictureView::fitToView()
{
    m_fitted = true;
    if (!m_item)
        return;
    resetTransform();
    fitInView(m_item, Qt::KeepAspectRatio);
}

void PictureView::setNotice(const QString &text)
{
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
    placeNotice();
}

QString PictureView::notice() const
{
    return m_notice->isVisible() ? m_notice->text() : QString();
}

void PictureView::placeNotice()
{
    m_notice->setGeometry(viewport()->geometry().adjusted(20, 20, -20, -20));
}

void PictureView::wheelEvent(QWheelEvent *event)
{
    if (!m_item) {
        event->ignore();
        return;
    }
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0)
        return;
    const double factor = steps > 0 ? 1.25 : 0.8;
    double z = zoom();
    for (int i = 0; i < std::abs(steps); ++i)
        z *= factor;
    // The final zoom is tested before any scaling, so a turn of the wheel that would end outside
    // the range is dropped whole. Two steps up from 1 end at 1.5625; 0.8 is the inverse of 1.25,
    // so two steps down return to 1.
    if (z < 0.02 || z > 40)
        return;
    m_fitted = false;
    for (int i = 0; i < std::abs(steps); ++i)
        scale(factor, factor);
    event->accept();
}

void PictureView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    placeNotice();
    if (m_fitted)
        fitToView();
}
