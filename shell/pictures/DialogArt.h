#pragma once

#include <QImage>
#include <QString>

// The pictures of the dialogs that run before the main window: the tall banner on the
// left and the small emblem above the fields. Drawn when the program is built
// (MakeStartPictures), so the start shows them without drawing a line of text.
class DialogArt
{
public:
    static QImage banner(const QSize &size, const QString &title, const QString &subtitle);
    static QImage emblem(int side);
};
