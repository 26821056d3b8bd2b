#pragma once

#include <QLatin1String>
#include <QList>
#include <QPixmap>
#include <QString>

// The pictures of the dialogs before the main window and the data module's status images,
// drawn when the program is built (shell/pictures) and kept in it under ":/start/": the start
// shows them without drawing a line of text or a gradient.
class StartPictures
{
public:
    static constexpr QLatin1String kConCfgBanner{"banner-concfg"};
    static constexpr QLatin1String kLoginBanner{"banner-login"};
    static constexpr QLatin1String kEmblem{"emblem"};
    // Numbered lists: name-0, name-1, …
    static constexpr QLatin1String kBillStatus{"bill-status"};
    static constexpr QLatin1String kPrintStatus{"print-status"};
    static constexpr QLatin1String kBillSource{"bill-source"};

    static constexpr int kBannerWidth = 250;
    static constexpr int kBannerHeight = 518;
    static constexpr int kEmblemSide = 56;

    // The picture kept under the name; a null one when the program holds none.
    static QPixmap pixmap(const QString &name);
    // The numbered pictures of a list, as many as there are.
    static QList<QPixmap> list(const QString &name);
    // Where the build keeps a picture: the file name without its folder.
    static QString fileName(const QString &name) { return name + QStringLiteral(".pix"); }
};
