#pragma once

#include <QGraphicsView>
#include <QImage>

class QGraphicsPixmapItem;
class QLabel;

// The picture viewer's view: a picture fitted to the view (small ones enlarged, nothing
// cropped) until the operator zooms with the mouse wheel or drags it around; rotations
// turn the picture itself, so what is exported is what is shown. Without a picture it
// can show a short notice in its middle.
class PictureView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit PictureView(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    void clear();
    const QImage &image() const { return m_image; }
    bool hasImage() const { return !m_image.isNull(); }

    // Turns the picture by a multiple of 90 degrees (negative: counter-clockwise).
    void rotate(int degrees);
    int rotation() const { return m_rotation; }

    // Scale of the picture on the screen: 1 is one picture pixel per screen pixel.
    double zoom() const;
    void fitToView();

    void setNotice(const QString &text);
    QString notice() const;

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showImage();
    void placeNotice();

    QImage m_image;
    QGraphicsPixmapItem *m_item = nullptr;
    QLabel *m_notice;
    int m_rotation = 0;
    bool m_fitted = true; // follows the view's size until the operator zooms
};
