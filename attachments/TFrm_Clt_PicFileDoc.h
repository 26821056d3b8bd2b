#pragma once

#include "attachments/AttachmentFileViewer.h"

#include <QBuffer>

class OfflineTextBrowser;
class QPdfDocument;
class QPdfView;
class QStackedWidget;

// "浏览word、rtf、txt、htm、html文件": text, INI and XML files as plain text, HTML pages
// as rich text that loads nothing from the network, and Word and RTF documents through
// LibreOffice's PDF conversion when LibreOffice Writer is installed.
class TFrm_Clt_PicFileDoc : public AttachmentFileViewer
{
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFileDoc(QWidget *owner = nullptr);
    ~TFrm_Clt_PicFileDoc() override;

    OfflineTextBrowser *dxRichEditControl1() const { return m_text; }
    QPdfView *documentView() const { return m_pdfView; }
    QPdfDocument *convertedDocument() const { return m_pdf; }
    // What the last load showed: "PlainText", "Html", "Converted" or "" (nothing).
    const QString &loadedFormat() const { return m_format; }

    // The text of a file: UTF-8 or UTF-16 by their byte-order marks, UTF-8 when it is
    // valid, else GB18030 (the Chinese Windows code page's superset).
    static QString decodeText(const QByteArray &bytes);
    static bool isConverted(const QString &type); // ".DOC", ".DOCX", ".RTF"

protected:
    void emptyControl() override;
    void beginControlUpdate() override;
    void endControlUpdate() override;
    QByteArray prepareBytes(const QByteArray &bytes, QString *notice) override;
    QString loadBytes(const QByteArray &bytes) override;

private:
    QStackedWidget *m_pages;
    OfflineTextBrowser *m_text;
    QPdfView *m_pdfView;
    QPdfDocument *m_pdf;
    QBuffer m_buffer;
    QString m_format;
};
