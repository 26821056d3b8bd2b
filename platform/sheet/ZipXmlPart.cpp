/*
 * Chains the entry's device, the byte limit and the XML reader, so that asking for a token pulls
 * bytes through all three as needed. The first error stays in m_error and stops next() and
 * readBytes() from then on; the text and skip helpers are loops over next(). The destructor closes
 * the archive's open entry, so read one part of an archive at a time.
 */
#include "platform/sheet/ZipXmlPart.h"

#include "platform/sheet/SheetReadProgress.h"
#include "platform/sheet/ZipArchive.h"

namespace {
// The longest text or tag a part may hold: a cell's longest text written with escapes,
// and then some.
constexpr qint64 kMaxRun = 1 << 20;
} // namespace

ZipXmlPart::ZipXmlPart(ZipArchive &zip, const QString &name, qint64 maxBytes, SheetReadProgress *progress)
    : m_name(name), m_zip(zip), m_file(zip), m_limit(&m_file, maxBytes, kMaxRun), m_progress(progress)
{
    m_exists = zip.openEntry(name) && m_file.open(QIODevice::ReadOnly) && m_limit.open(QIODevice::ReadOnly);
    if (m_exists) {
        // Set only now, because the size can be asked only of an open entry. It serves as the
        // progress total; the limit is maxBytes.
        m_file.setProgress(progress, zip.entrySize());
        m_xml.setDevice(&m_limit);
    } else {
        m_error = QStringLiteral("文件已损坏：缺少%1。").arg(name);
    }
}

ZipXmlPart::~ZipXmlPart()
{
    m_xml.setDevice(nullptr);
    m_limit.close();
    m_file.close();
    m_zip.closeEntry();
}

bool ZipXmlPart::next()
{
    if (!m_exists || !m_error.isEmpty())
        return false;
    const QXmlStreamReader::TokenType t = m_xml.readNext();
    // Asked before the reader's own error: a stop fails the device's read, which the reader would
    // report as a damaged document.
    if (m_progress && m_progress->stopped()) {
        m_error = SheetReadProgress::stoppedText();
        return false;
    }
    if (t == QXmlStreamReader::DTD) {
        fail(Fault::DocumentType);
        return false;
    }
    if (m_xml.hasError()) {
        fail(Fault::Damaged, m_xml.errorString());
        return false;
    }
    return t != QXmlStreamReader::EndDocument;
}

void ZipXmlPart::fail(Fault fault, const QString &reason)
{
    if (!m_error.isEmpty())
        return;
    if (m_progress && m_progress->stopped())
        m_error = SheetReadProgress::stoppedText();
    else if (fault == Fault::DocumentType)
        m_error = QStringLiteral("文件含有不允许的文档类型定义（%1）。").arg(m_name);
    else if (m_limit.exceeded())
        m_error = QStringLiteral("文件内容过大，超出可读取的范围。");
    else
        m_error = QStringLiteral("文件已损坏：%1（%2）。").arg(m_name, reason);
}

qint64 ZipXmlPart::readBytes(char *data, qint64 maxSize)
{
    if (!m_exists || !m_error.isEmpty())
        return -1;
    const qint64 got = m_limit.read(data, maxSize);
    // The read's result does not say why it ended, so a stop and the limit are asked for here;
    // fail() puts their texts before the damage it is given.
    if ((m_progress && m_progress->stopped()) || (got < 0 && m_limit.exceeded())) {
        fail(Fault::Damaged);
        return -1;
    }
    // A damaged stream just ends: the document is then cut short, as the XML reader finds.
    return qMax<qint64>(got, 0);
}

QString ZipXmlPart::elementText()
{
    QString text;
    readElementText(text);
    return text;
}

void ZipXmlPart::readElementText(QString &text)
{
    text.resize(0);
    // Depth counts the nested elements still open. For x, a nested element holding y, then z, it
    // goes 0, 1, 0, and the outer end tag finds 0 and stops with xyz. Text past MaxText is
    // dropped, but reading goes on to that end tag.
    for (int depth = 0; next();) {
        if (m_xml.isStartElement())
            ++depth;
        else if (m_xml.isEndElement() && depth-- == 0)
            break;
        else if (m_xml.isCharacters() && text.size() < MaxText)
            text += m_xml.text().left(MaxText - text.size());
    }
}

bool ZipXmlPart::skipElement()
{
    for (int depth = 0; next();) {
        if (m_xml.isStartElement())
            ++depth;
        else if (m_xml.isEndElement() && depth-- == 0)
            return true;
    }
    return false;
}
