#pragma once

#include <QWidget>

class QTimer;

// A ring of sectors that lights up one after another while animating.
class ActivityIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit ActivityIndicator(QWidget *parent = nullptr);

    void setAnimate(bool on);
    bool animate() const;
    QSize sizeHint() const override { return {64, 64}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer;
    int m_frame = 0;
    static constexpr int kSectors = 12;
};
