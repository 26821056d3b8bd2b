#pragma once

#include <QWidget>

#include <functional>

class QTextBrowser;
class QTextDocument;
class QUrl;

// "升级日志": the client's update notes (TP_updatelog<version>.txt in the program folder),
// read-only, headings coloured, web addresses clickable. A tabbed child of the main window.
class TFrm_Clt_UpdateLog : public QWidget
{
    Q_OBJECT
public:
    explicit TFrm_Clt_UpdateLog(QWidget *owner = nullptr);

    QTextBrowser *RichEdit1() const { return m_edit; }
    // AppDir + "/TP_updatelog" + the version with one decimal + ".txt".
    static QString NotesFile();
    // The text of a notes file: UTF-8 or UTF-16 by its byte-order mark, else UTF-8 when it
    // reads as such, else the Chinese code page (GB18030, which covers GBK and GB2312).
    static QString DecodeNotes(const QByteArray &bytes);

    // Turns every web address of the document into a link.
    static void MarkLinks(QTextDocument *document);
    // Opens a link through the desktop; tests put a recorder here (empty: the default).
    using LinkOpener = std::function<void(const QUrl &url)>;
    static void SetLinkOpener(LinkOpener opener);
    static void OpenLink(const QUrl &url);

    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QTextBrowser *m_edit;
    bool m_coloured = false;
};
