/*
 * Finds prebuilt pictures among the program's resources and decodes them from the stored bytes,
 * singly or as a numbered run.
 */
#include "shell/StartPictures.h"

#include "shell/pictures/PictureFile.h"

#include <QResource>

QPixmap StartPictures::pixmap(const QString &name)
{
    const QResource resource(QStringLiteral(":/start/") + fileName(name));
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
        return {};
    return QPixmap::fromImage(PictureFile::decode(resource.data(), resource.size()));
}

QList<QPixmap> StartPictures::list(const QString &name)
{
    QList<QPixmap> pictures;
    // Ends at the first gap: with 0, 1 and 3 present, the list holds two pictures.
    for (int i = 0;; ++i) {
        QPixmap picture = pixmap(name + QLatin1Char('-') + QString::number(i));
        if (picture.isNull())
            return pictures;
        pictures.append(std::move(picture));
    }
}
