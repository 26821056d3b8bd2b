#include "platform/sheet/ZipXmlPart.h"

#include "platform/sheet/SheetReadProgress.h"
#include "platform/sheet/ZipArchive.h"

namespace {
constexpr qsizetype kMaxText = 32767; // a cell holds no more, in the spreadsheet programs too
// The longest text or tag a part may hold: a cell's longest text written with escapes,
// and then some.
constexpr qint64 kMaxRun = 1 << 20;
} // namespace

ZipXmlPart::ZipXmlPart(ZipArchive &zip, const QString &name, qint64 maxBytes, SheetReadProgress *progress)
    : m_name(name), m_zip(zip), m_file(zip), m_limit(&m_file, maxBytes, kMaxRun), m_progress(progress)
{
    m_exists = zip.openEntry(name) && m_file.open(QIODevice::ReadOnly) && m_limit.open(QIODevice::ReadOnly);
    if (m_exists) {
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
    if (m_progress && m_progress->stopped()) {
        m_error = SheetReadProgress::stoppedText();
        return false;
    }
    if (t == QXmlStreamReader::DTD) {
        m_error = QStringLiteral("文件含有不允许的文档类型定义（%1）。").arg(m_name);
        return false;
    }
    if (m_xml.hasError()) {
        m_error = m_limit.exceeded()
                      ? QStringLiteral("文件内容过大，超出可读取的范围。")
                      : QStringLiteral("文件已损坏：%1（%2）。").arg(m_name, m_xml.errorString());
        return false;
    }
    return t != QXmlStreamReader::EndDocument;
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
    for (int depth = 0; next();) {
        if (m_xml.isStartElement())
            ++depth;
        else if (m_xml.isEndElement() && depth-- == 0)
            break;
        else if (m_xml.isCharacters() && text.size() < kMaxText)
            text += m_xml.text().left(kMaxText - text.size());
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
