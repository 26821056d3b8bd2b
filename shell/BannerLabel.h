#pragma once

#include <QLabel>

// The start dialogs' banner picture, drawn in bands of a few rows: Qt's raster engine hands
// a taller blit to its pool of threads, which the first dialog would start for this alone.
class BannerLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;
};
