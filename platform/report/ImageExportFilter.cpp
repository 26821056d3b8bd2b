/*
 * Exports a prepared report as raster images, either all pages joined into one tall image or one
 * numbered file per page. exportReport picks the mode, joinedImage or PageRenderer supplies the
 * pixels, and writeImage encodes and saves them. GIF and TIFF go through their own writers into
 * memory, the other formats through QImageWriter. The first error stops the export and is returned
 * as text.
 */
#include "platform/report/ImageExportFilter.h"

#include "platform/report/GifWriter.h"
#include "platform/report/PageRenderer.h"
#include "platform/report/TiffWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <cmath>

QString ImageExportFilter::caption() const
{
    switch (m_format) {
    case Format::Jpeg:
        return QStringLiteral("JPG");
    case Format::Png:
        return QStringLiteral("PNG");
    case Format::Bmp:
        return QStringLiteral("BMP");
    case Format::Gif:
        return QStringLiteral("GIF");
    case Format::Tiff:
        return QStringLiteral("TIF");
    default:
        return {};
    }
}

// Derived from the caption, so changing a caption also changes file names: "JPG" gives ".jpg".
QString ImageExportFilter::extension() const
{
    return u'.' + caption().toLower();
}

// Stacks the pages from top to bottom, aligned left on white. Returns a null image and sets the
// error when the result would be too large.
QImage ImageExportFilter::joinedImage(const PreparedReport &report, QString *error) const
{
    // Page sizes are in 96 dpi pixels: at 300 dpi the scale is 3.125, and a page 794 wide takes
    // ceil(2481.25) = 2482 pixels.
    const double scale = resolution / 96.0;
    double width = 0, height = 0;
    for (const PreparedPage &p : report.pages()) {
        width = qMax(width, std::ceil(p.size.width() * scale));
        height += std::ceil(p.size.height() * scale);
    }
    // JPEG and GIF keep sizes in 16 bits; the others are bounded by memory.
    const double limit = (m_format == Format::Jpeg || m_format == Format::Gif) ? 65500 : 200000;
    // RGB888 takes three bytes per pixel, so the last test keeps the buffer below about 2 GB.
    if (width > limit || height > limit || width * height > 2.0e9 / 3) {
        if (error)
            *error = QStringLiteral("%1 pages are too many for one %2 image")
                         .arg(report.pageCount())
                         .arg(caption());
        return {};
    }
    QImage image(int(width), int(height), QImage::Format_RGB888);
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("not enough memory for the image");
        return {};
    }
    // Qt wants dots per metre: 300 dpi becomes 11811.
    image.setDotsPerMeterX(int(std::lround(resolution / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(resolution / 0.0254)));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    double y = 0;
    for (const PreparedPage &p : report.pages()) {
        painter.save();
        painter.translate(0, y);
        painter.scale(scale, scale);
        PageRenderer::render(painter, p);
        painter.restore();
        // Rounds up just as the measuring loop did, so the offsets add up to the image height.
        y += std::ceil(p.size.height() * scale);
    }
    painter.end();
    return image;
}

// GIF and TIFF are encoded before the file is opened, so an encoding error leaves the target
// untouched. QSaveFile replaces an existing file only on commit, which keeps the old one when
// writing fails.
bool ImageExportFilter::writeImage(const QImage &source, const QString &fileName, QString *error) const
{
    const QImage image = monochrome ? source.convertToFormat(QImage::Format_Mono) : source;
    QByteArray bytes;
    if (m_format == Format::Gif) {
        if (!GifWriter::write(image, &bytes, error))
            return false;
    } else if (m_format == Format::Tiff) {
        if (!TiffWriter::write(image, resolution, &bytes, error))
            return false;
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // No bytes means that neither memory writer ran, so QImageWriter encodes straight into the
    // file.
    if (bytes.isEmpty()) {
        QImageWriter writer(&file, m_format == Format::Jpeg  ? "jpeg"
                                   : m_format == Format::Png ? "png"
                                                             : "bmp");
        if (m_format == Format::Jpeg)
            writer.setQuality(jpegQuality);
        if (!writer.write(image)) {
            if (error)
                *error = writer.errorString();
            file.cancelWriting();
            return false;
        }
    } else if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

ReportExportResult ImageExportFilter::exportReport(const PreparedReport &report, const QString &fileName)
{
    if (report.isEmpty())
        return ReportExportResult::failed(QStringLiteral("no pages to export"));
    if (const QString why = ensureFolder(fileName); !why.isEmpty())
        return ReportExportResult::failed(why);
    ReportExportResult result;
    QString error;
    // A single image keeps the file name exactly as given.
    if (singleFile || report.pageCount() == 1) {
        const QImage image = singleFile
                                 ? joinedImage(report, &error)
                                 : PageRenderer::toImage(report.page(0), resolution, QImage::Format_RGB888);
        if (image.isNull() || !writeImage(image, fileName, &error))
            return ReportExportResult::failed(error);
        result.files << fileName;
        return result;
    }
    const QFileInfo info(fileName);
    // For "out/a.b.png" the pages become "out/a.b_1.png", "out/a.b_2.png" and so on;
    // completeBaseName cuts only the last suffix. A name without a suffix gets the format's own.
    const QString stem = info.path() + u'/' + info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? extension() : u'.' + info.suffix();
    for (int i = 0; i < report.pageCount(); ++i) {
        const QString name = QStringLiteral("%1_%2%3").arg(stem).arg(i + 1).arg(suffix);
        const QImage image = PageRenderer::toImage(report.page(i), resolution, QImage::Format_RGB888);
        // Pages written before a failure stay on disk.
        if (!writeImage(image, name, &error))
            return ReportExportResult::failed(error);
        result.files << name;
    }
    return result;
}
