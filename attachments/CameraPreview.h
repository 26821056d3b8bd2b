#pragma once

#include <QImage>
#include <QWidget>

// The capture window's preview: the picture at a zoom in percent, centred, or a notice
// in its middle while there is no picture to show.
class CameraPreview : public QWidget
{
    Q_OBJECT
public:
    explicit CameraPreview(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    // A picture of that size, black, anchored top left: what is kept of the old one stays.
    void resizeImage(const QSize &size);

    void setZoom(double percent);
    double zoom() const { return m_zoom; }

    void setNotice(const QString &text);
    QString notice() const { return m_notice; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    double m_zoom = 100;
    QString m_notice;
};
