/*
 * Displays text, HTML and office documents on two stacked pages, a text browser and a PDF view.
 * prepareBytes turns Word and RTF bytes into a PDF and passes other types through; loadBytes then
 * fills the page that suits the type and records it in m_format. emptyControl returns to the text
 * page, on which the text and HTML branches rely because they do not switch pages themselves.
 */
#include "attachments/TFrm_Clt_PicFileDoc.h"

#include "attachments/OfficeConverter.h"
#include "attachments/OfflineTextBrowser.h"

#include <QPdfDocument>
#include <QPdfView>
#include <QStackedWidget>
#include <QStringDecoder>

namespace {
const QString kDocDamaged = QStringLiteral("文档已损坏或格式无法识别，无法显示！");
const QString kDocNoOffice =
    QStringLiteral("浏览 Word 和 RTF 文档需要 LibreOffice，本机未安装。\n请安装 LibreOffice 后点击“刷新”。");
// %1: the component's name ("Writer").
const QString kDocNoComponent = QStringLiteral("浏览 Word 和 RTF 文档需要 LibreOffice %1，本机的 LibreOffice "
                                               "未安装 %1。\n请安装 LibreOffice %1 后点击“刷新”。");
} // namespace

TFrm_Clt_PicFileDoc::TFrm_Clt_PicFileDoc(QWidget *owner)
    : AttachmentFileViewer(owner), m_pages(new QStackedWidget(this)), m_text(new OfflineTextBrowser(m_pages)),
      m_pdfView(new QPdfView(m_pages)), m_pdf(new QPdfDocument(this))
{
    setObjectName(QStringLiteral("TFrm_Clt_PicFileDoc"));
    setWindowTitle(QStringLiteral("浏览word、rtf、txt、htm、html文件"));
    m_text->setObjectName(QStringLiteral("dxRichEditControl1"));
    m_pdfView->setObjectName(QStringLiteral("DocumentView"));
    m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    m_pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_pdfView->setDocument(m_pdf);
    m_pages->addWidget(m_text);
    m_pages->addWidget(m_pdfView);
    setControl(m_pages);
}

TFrm_Clt_PicFileDoc::~TFrm_Clt_PicFileDoc()
{
    // View and document are both children, deleted after this body; detaching them first keeps the
    // view from using a document that is already gone.
    m_pdfView->setDocument(nullptr);
}

// The comparison is exact: the type must come in upper case with its dot, so ".docx" would not
// match.
bool TFrm_Clt_PicFileDoc::isConverted(const QString &type)
{
    return type == u".DOC" || type == u".DOCX" || type == u".RTF";
}

QString TFrm_Clt_PicFileDoc::decodeText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                          : QStringConverter::Utf16BE);
        return utf16(bytes.mid(2));
    }
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for more input.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoder works lazily: converting to QString does the decoding, so hasError means
    // something only after this line. The bytes D6 D0, for example, are invalid UTF-8 and go on to
    // GB18030, which reads them as 中.
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Support for this name depends on the Qt build; Latin-1 is the last resort because it accepts
    // any byte.
    QStringDecoder gb("GB18030");
    if (gb.isValid())
        return gb(bytes);
    return QString::fromLatin1(bytes);
}

void TFrm_Clt_PicFileDoc::emptyControl()
{
    m_text->clear();
    // The document reads from m_buffer, so it is closed first; the buffer in turn must be closed,
    // as setData is refused on an open one.
    m_pdf->close();
    m_buffer.close();
    m_buffer.setData(QByteArray());
    m_pages->setCurrentWidget(m_text);
    m_format.clear();
}

void TFrm_Clt_PicFileDoc::beginControlUpdate()
{
    m_text->setUpdatesEnabled(false);
}

void TFrm_Clt_PicFileDoc::endControlUpdate()
{
    m_text->setUpdatesEnabled(true);
}

QByteArray TFrm_Clt_PicFileDoc::prepareBytes(const QByteArray &bytes, QString *notice)
{
    if (!isConverted(fileType()))
        return bytes;
    QByteArray pdf;
    switch (OfficeConverter::toPdf(bytes, fileType(), &pdf, 120000, [this] { return loadCancelled(); })) {
    case OfficeConverter::Outcome::Converted:
        return pdf;
    case OfficeConverter::Outcome::Cancelled:
        // Cancelling returns no bytes and leaves the notice untouched, since the operator asked
        // for it.
        break;
    case OfficeConverter::Outcome::NotInstalled:
        *notice = kDocNoOffice;
        break;
    case OfficeConverter::Outcome::ComponentMissing:
        *notice = kDocNoComponent.arg(OfficeConverter::component());
        break;
    case OfficeConverter::Outcome::Failed:
        *notice = kDocDamaged;
        break;
    }
    return {};
}

// Returns the message to show, or an empty string when there is nothing to report. Converted types
// must arrive here as the PDF made by prepareBytes.
QString TFrm_Clt_PicFileDoc::loadBytes(const QByteArray &bytes)
{
    const QString &type = fileType();
    if (type == u".TXT" || type == u".INI" || type == u".XML") {
        const QString text = decodeText(bytes);
        // Checked after decoding, because UTF-16 text is full of zero bytes: "A" is 41 00. A zero
        // character left in the decoded text marks the file as not being text.
        if (text.contains(QChar(0)))
            return kDocDamaged;
        m_text->setPlainText(text);
        m_format = QStringLiteral("PlainText");
        return {};
    }
    if (type == u".HTM" || type == u".HTML") {
        m_text->setHtml(decodeText(bytes));
        m_format = QStringLiteral("Html");
        return {};
    }
    if (isConverted(type)) {
        // The buffer is a member because the document keeps reading from it after this method
        // returns.
        m_buffer.setData(bytes);
        m_buffer.open(QIODevice::ReadOnly);
        m_pdf->load(&m_buffer);
        if (m_pdf->status() != QPdfDocument::Status::Ready || m_pdf->pageCount() < 1) {
            m_pdf->close();
            return kDocDamaged;
        }
        m_pages->setCurrentWidget(m_pdfView);
        m_format = QStringLiteral("Converted");
        return {};
    }
    return {}; // any other type loads nothing
}
