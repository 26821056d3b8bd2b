/*
 * Sorts bytes by signature: Photoshop documents go to PsdReader, other data to QImageReader, which
 * detects the format and applies the orientation stored with the picture.
 */
#include "attachments/PictureDecoder.h"

#include "attachments/PsdReader.h"

#include <QBuffer>
#include <QImageReader>

QImage PictureDecoder::decode(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    if (PsdReader::isPsd(bytes))
        return PsdReader::read(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

QString PictureDecoder::damagedNotice()
{
    return QStringLiteral("图片文件已损坏或格式无法识别，无法显示！");
}
