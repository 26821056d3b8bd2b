/*
 * Finds the icon file for an attachment's type and can draw the icons itself. The type with its
 * dot plus ".png" is the file name on both sides: writeAll saves what draw paints under that name,
 * and iconPath looks it up. The ".new" icon stands in for types without a file, so it has to be
 * among those written.
 */
#include "attachments/FileTypeIcons.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

namespace {
QColor fileTypeIconColour(const QString &type)
{
    struct Band
    {
        const char *types;
        QRgb colour;
    };
    static const Band bands[] = {
        {".pdf", 0xd32f2f},
        {".doc .docx .rtf", 0x1e5bb8},
        {".xls .xlsx .csv", 0x1f7a3a},
        {".ppt .pptx", 0xd0531f},
        {".txt .ini .log", 0x5f6b73},
        {".xml .htm .html", 0xe08a00},
        {".zip .rar .7z", 0x8a5a2b},
        {".psd", 0x1b6f9e},
        {".mp3 .wav", 0x8e24aa},
        {".mp4 .avi .mov", 0x6a1b9a},
        {".dwg", 0x00838f},
    };
    // Splitting the list makes the match exact: ".doc" does not match within ".docx". It is also
    // case-sensitive, so the type must come in lower case; anything unlisted gets the grey below.
    for (const Band &b : bands)
        if (QString::fromLatin1(b.types).split(u' ').contains(type))
            return QColor::fromRgb(b.colour);
    return QColor(0x78, 0x78, 0x78);
}
} // namespace

QString FileTypeIcons::iconPath(const QString &folder, const QString &fileType)
{
    // Normalised to match the file names: " .PDF " is looked up as ".pdf.png".
    QString type = fileType.trimmed().toLower();
    if (type == u".ini")
        type = QStringLiteral(".txt");
    const QDir dir(folder);
    // A type is only ever a file name: one that names a path gets the fallback.
    if (!type.isEmpty() && !type.contains(u'/') && !type.contains(u'\\') &&
        !type.contains(QLatin1String(".."))) {
        const QString own = dir.filePath(type + QStringLiteral(".png"));
        if (QFileInfo(own).isFile())
            return own;
    }
    const QString fallback = dir.filePath(QStringLiteral(".new.png"));
    return QFileInfo(fallback).isFile() ? fallback : QString();
}

const QStringList &FileTypeIcons::types()
{
    static const QStringList list = {
        QStringLiteral(".txt"),  QStringLiteral(".pdf"),  QStringLiteral(".doc"),  QStringLiteral(".docx"),
        QStringLiteral(".rtf"),  QStringLiteral(".xls"),  QStringLiteral(".xlsx"), QStringLiteral(".csv"),
        QStringLiteral(".ppt"),  QStringLiteral(".pptx"), QStringLiteral(".xml"),  QStringLiteral(".htm"),
        QStringLiteral(".html"), QStringLiteral(".zip"),  QStringLiteral(".rar"),  QStringLiteral(".7z"),
        QStringLiteral(".psd"),  QStringLiteral(".mp3"),  QStringLiteral(".mp4"),  QStringLiteral(".avi"),
        QStringLiteral(".dwg"),  QStringLiteral(".new"),
    };
    return list;
}

QImage FileTypeIcons::draw(const QString &fileType)
{
    const int edge = 256;
    QImage image(edge, edge, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor band = fileTypeIconColour(fileType);

    // The sheet, its corner folded.
    const QRectF sheet(48, 16, 160, 224);
    // The fold cuts the top right corner from (160, 16) to (208, 64); the grey triangle drawn
    // afterwards covers the same diagonal as the turned-down flap.
    const qreal fold = 48;
    QPainterPath outline;
    outline.moveTo(sheet.left(), sheet.top());
    outline.lineTo(sheet.right() - fold, sheet.top());
    outline.lineTo(sheet.right(), sheet.top() + fold);
    outline.lineTo(sheet.right(), sheet.bottom());
    outline.lineTo(sheet.left(), sheet.bottom());
    outline.closeSubpath();
    p.setPen(QPen(QColor(0x9a, 0x9a, 0x9a), 4));
    p.setBrush(Qt::white);
    p.drawPath(outline);
    QPainterPath corner;
    corner.moveTo(sheet.right() - fold, sheet.top());
    corner.lineTo(sheet.right() - fold, sheet.top() + fold);
    corner.lineTo(sheet.right(), sheet.top() + fold);
    corner.closeSubpath();
    p.setBrush(QColor(0xe4, 0xe4, 0xe4));
    p.drawPath(corner);

    // A few text lines on the sheet.
    p.setPen(QPen(QColor(0xc8, 0xc8, 0xc8), 6, Qt::SolidLine, Qt::RoundCap));
    for (int y = 96; y <= 120; y += 24)
        p.drawLine(QPointF(sheet.left() + 22, y), QPointF(sheet.right() - 22, y));

    // The band with the type's name.
    const QRectF label(24, 140, 208, 68);
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    p.drawRoundedRect(label, 10, 10);
    // The dot is dropped and longer names get a smaller font to fit the band: ".pdf" gives "PDF"
    // at 46 pixels, ".docx" gives "DOCX" at 38.
    const QString name = fileType == u".new" ? QStringLiteral("?") : fileType.mid(1).toUpper();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(name.size() <= 3 ? 46 : 38);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(label, Qt::AlignCenter, name);
    // Ends painting before the image is returned, as the painter would otherwise still be active
    // on it when the return value is made.
    p.end();
    return image;
}

bool FileTypeIcons::writeAll(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    bool ok = true;
    for (const QString &type : types()) {
        const QString path = QDir(folder).filePath(type + QStringLiteral(".png"));
        // Existing files are left as they are, so an icon put there by hand survives. save stands
        // before "&& ok" so that it still runs after an earlier failure; the other way round, one
        // failed icon would stop all later ones from being written.
        if (!QFileInfo::exists(path))
            ok = draw(type).save(path, "PNG") && ok;
    }
    return ok;
}
