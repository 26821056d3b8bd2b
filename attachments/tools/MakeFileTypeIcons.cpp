// Writes the file-type icons into a program folder's Filetype/: delivery-filetypes DIR.
#include "attachments/FileTypeIcons.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // Must come before the application object, whose constructor picks the platform plugin; with
    // offscreen no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: delivery-filetypes PROGRAM_FOLDER\n");
        // Exit code 2 means a wrong number of arguments, 1 that writing failed.
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("Filetype"));
    if (!FileTypeIcons::writeAll(folder)) {
        std::fprintf(stderr, "cannot write the icons into %s\n", qPrintable(folder));
        return 1;
    }
    return 0;
}
