/*
 * Builds the text by appending to one string, so sections appear in the order of the calls. The
 * constructor writes the top border, and text() adds the bottom one to a copy, so it can be called
 * again and sections can still follow.
 */
#include "documents/BillClipboardText.h"

namespace {

const QString kBillTextCrlf = QStringLiteral("\r\n");

QString billTextDashes()
{
    return QString(50, u'-');
}

} // namespace

BillClipboardText::BillClipboardText()
{
    m_text = billTextDashes() + kBillTextCrlf;
    stars();
}

void BillClipboardText::stars()
{
    m_text += QString(50, u'*') + kBillTextCrlf;
}

void BillClipboardText::block(std::initializer_list<Line> lines)
{
    // Label and value are joined directly, so a label must bring its own colon or space.
    for (const Line &l : lines)
        m_text += QString::fromUtf16(l.first) + l.second + kBillTextCrlf;
    stars();
}

void BillClipboardText::items(const char16_t *caption, const QStringList &items)
{
    m_text += QString::fromUtf16(caption) + kBillTextCrlf + QStringLiteral("{") + kBillTextCrlf;
    for (qsizetype i = 0; i < items.size(); ++i)
        m_text += QStringLiteral("      #") + QString::number(i + 1) + QStringLiteral("、") + items[i] +
                  QLatin1Char(';') + kBillTextCrlf;
    m_text += QStringLiteral("}") + kBillTextCrlf;
    stars();
}

void BillClipboardText::note(const char16_t *label, const QString &value)
{
    // The text so far ends in a line break, so the leading one makes a blank line; of the two at
    // the end, the first closes the value's line.
    m_text += kBillTextCrlf + QString::fromUtf16(label) + value + kBillTextCrlf + kBillTextCrlf;
    stars();
}

QString BillClipboardText::text() const
{
    return m_text + billTextDashes();
}
