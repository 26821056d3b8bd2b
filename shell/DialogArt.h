#pragma once

#include <QPixmap>
#include <QString>

// The pictures of the dialogs that run before the main window: the tall banner on the
// left and the small emblem above the fields. Drawn, so the program needs no image files.
class DialogArt
{
public:
    static QPixmap banner(const QSize &size, const QString &title, const QString &subtitle);
    static QPixmap emblem(int side);
};
