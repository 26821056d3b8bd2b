/*
 * Renders the program's built-in pictures into a folder given on the command line. The pictures
 * come from DialogArt and StatusImages as QImages, PictureFile encodes them, and StartPictures
 * supplies the file names. The exit code is 0 when all of them were written, 1 on a folder or file
 * error and 2 on a wrong call.
 */
#include "core/session/Session.h"
#include "shell/StartPictures.h"
#include "shell/pictures/DialogArt.h"
#include "shell/pictures/PictureFile.h"
#include "shell/pictures/StatusImages.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

// Draws the start dialogs' pictures and the status images into a folder, one file each, for
// the build to keep in the program:
//   delivery-startpictures FOLDER
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: delivery-startpictures FOLDER\n";
        return 2;
    }
    const QDir folder(args[1]);
    if (!folder.mkpath(QStringLiteral("."))) {
        err << "cannot make " << args[1] << "\n";
        return 1;
    }
    // An image that encodes to nothing is refused before its file is opened. The flush belongs to
    // the test: QFile buffers, so a full disk may show only there, and the destructor would close
    // the file without reporting it.
    const auto write = [&](const QString &name, const QImage &image) {
        QFile f(folder.filePath(StartPictures::fileName(name)));
        const QByteArray bytes = PictureFile::encode(image);
        if (bytes.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() ||
            !f.flush()) {
            err << "cannot write " << f.fileName() << "\n";
            return false;
        }
        return true;
    };
    // The list position becomes part of the name, so the first image is name + "-0"; reordering a
    // list changes which file holds which state.
    const auto writeList = [&](const QString &name, const QList<QImage> &images) {
        for (qsizetype i = 0; i < images.size(); ++i) {
            if (!write(name + QLatin1Char('-') + QString::number(i), images[i]))
                return false;
        }
        return true;
    };
    const QString title = Session().ProductTitle;
    const QSize banner(StartPictures::kBannerWidth, StartPictures::kBannerHeight);
    // The && chain stops at the first failure; files written before it stay in the folder.
    const bool ok =
        write(StartPictures::kConCfgBanner, DialogArt::banner(banner, title, QStringLiteral("服务器配置"))) &&
        write(StartPictures::kLoginBanner, DialogArt::banner(banner, title, QStringLiteral("系统登陆"))) &&
        write(StartPictures::kEmblem, DialogArt::emblem(StartPictures::kEmblemSide)) &&
        writeList(StartPictures::kBillStatus, StatusImages::billStatus()) &&
        writeList(StartPictures::kPrintStatus, StatusImages::printStatus()) &&
        writeList(StartPictures::kBillSource, StatusImages::billSource());
    return ok ? 0 : 1;
}
