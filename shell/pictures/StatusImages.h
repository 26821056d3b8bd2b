#pragma once

#include <QImage>
#include <QList>

// The data module's status images (24 × 24): a bill's state, its printing, where it was
// written. Drawn when the program is built (MakeStartPictures); the data module shows the
// pictures kept in the program.
class StatusImages
{
public:
    static QList<QImage> billStatus(); // 0 待审核 … 9 looked up
    static QList<QImage> printStatus();
    static QList<QImage> billSource();
};
