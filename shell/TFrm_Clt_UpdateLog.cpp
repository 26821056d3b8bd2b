/*
 * Shows the update notes read-only in a tabbed child window. The constructor reads and decodes the
 * notes file, then marks web addresses as links; the headings are coloured later, at the first
 * show. A clicked link goes through OpenLink, which lets web schemes pass and hands them to the
 * installed opener or to the desktop. The window reports its activation and its closing to the
 * main window's tab strip by its title, so the title has to stay equal to the tab's caption.
 */
#include "shell/TFrm_Clt_UpdateLog.h"

#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "core/session/WindowUtils.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Guards g_opener below; hold it while the opener is replaced or copied, not while it is called.
QMutex g_openerMutex;
TFrm_Clt_UpdateLog::LinkOpener g_opener;

void format(QTextDocument *doc, int start, int length, const QColor &colour, bool bold)
{
    // characterCount() includes the closing paragraph separator, so the last position a cursor can
    // take is one less. A span from 171 of length 83 ends at 254; in a text of 200 characters it
    // is cut back to 200.
    const int end = std::min(start + length, doc->characterCount() - 1);
    if (start < 0 || start >= end)
        return;
    QTextCursor c(doc);
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setForeground(colour);
    if (bold)
        f.setFontWeight(QFont::Bold);
    c.mergeCharFormat(f);
}
} // namespace

TFrm_Clt_UpdateLog::TFrm_Clt_UpdateLog(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("TFrm_Clt_UpdateLog"));
    setWindowTitle(QStringLiteral("升级日志"));
    // The main window keeps its client area size in the session. Until both numbers are positive
    // the fixed size is used.
    const Session &s = session();
    if (s.MainClientWidth > 0 && s.MainClientHeight > 0)
        resize(s.MainClientWidth, s.MainClientHeight);
    else
        resize(819, 461);
    m_edit = new QTextBrowser(this);
    m_edit->setObjectName(QStringLiteral("RichEdit1"));
    // With its own link handling on, the browser would load the address in place of the notes.
    // anchorClicked is still emitted with it off.
    m_edit->setOpenLinks(false);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(m_edit, &QTextBrowser::anchorClicked, this, [](const QUrl &url) { OpenLink(url); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);

    // A missing or unreadable file leaves the window empty, without a message.
    QFile file(NotesFile());
    if (file.exists() && file.open(QIODevice::ReadOnly)) {
        m_edit->setPlainText(DecodeNotes(file.readAll()));
        // Has to follow setPlainText, which replaces the content and its formats.
        MarkLinks(m_edit->document());
    }
}

QString TFrm_Clt_UpdateLog::NotesFile()
{
    return session().AppDir + QStringLiteral("/TP_updatelog") + FormatVersion(session().ClientVersion) +
           QStringLiteral(".txt");
}

QString TFrm_Clt_UpdateLog::DecodeNotes(const QByteArray &bytes)
{
    // A recognised byte-order mark settles the encoding, so the guesses below are for files
    // without one.
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom);
        return decoder(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoding takes place in this conversion to QString, so hasError() tells something only
    // after it.
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Whether a decoder for this name exists depends on the Qt build; without one the system's own
    // 8-bit encoding is used.
    QStringDecoder gb("GB18030");
    return gb.isValid() ? QString(gb(bytes)) : QString::fromLocal8Bit(bytes);
}

void TFrm_Clt_UpdateLog::MarkLinks(QTextDocument *document)
{
    static const QRegularExpression web(QStringLiteral(R"((?:https?://|ftp://|www\.)[^\s<>"，。；、）]+)"),
                                        QRegularExpression::CaseInsensitiveOption);
    // A paragraph break is one character both here and in the document, so match offsets serve as
    // cursor positions. Merging formats changes no text, which keeps the offsets of later matches
    // valid.
    const QString text = document->toPlainText();
    auto it = web.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString href = m.captured();
        // The prefix goes into the target alone; the visible text stays. Without a scheme OpenLink
        // would drop the click.
        if (href.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
            href.prepend(QLatin1String("http://"));
        QTextCursor c(document);
        c.setPosition(int(m.capturedStart()));
        c.setPosition(int(m.capturedEnd()), QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setAnchor(true);
        f.setAnchorHref(href);
        f.setForeground(QColor(0, 0, 255));
        f.setFontUnderline(true);
        c.mergeCharFormat(f);
    }
}

void TFrm_Clt_UpdateLog::SetLinkOpener(LinkOpener opener)
{
    QMutexLocker lock(&g_openerMutex);
    g_opener = std::move(opener);
}

void TFrm_Clt_UpdateLog::OpenLink(const QUrl &url)
{
    // Only web addresses leave the program through the desktop.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("ftp"))
        return;
    // The opener is copied under the lock and called after its release, so an opener that calls
    // SetLinkOpener itself does not deadlock.
    LinkOpener opener;
    {
        QMutexLocker lock(&g_openerMutex);
        opener = g_opener;
    }
    if (opener)
        opener(url);
    else
        QDesktopServices::openUrl(url);
}

void TFrm_Clt_UpdateLog::FormShow()
{
    QTextDocument *doc = m_edit->document();
    // The window can be shown repeatedly: the colours are merged once, while focus and caret are
    // reset at each show.
    if (!m_coloured) {
        m_coloured = true;
        // A fixed span of the delivered notes, whatever the text holds there.
        format(doc, 171, 83, QColor(0, 128, 0), false);
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const QString line = b.text();
            // The number of characters to colour from the start of the match, not the length of
            // the line.
            int length = 0;
            QColor colour;
            if (line.contains(QStringLiteral("升级内容："))) {
                length = 13;
                colour = QColor(255, 0, 0);
            } else if (line.contains(QStringLiteral("正式版发布！"))) {
                length = 14;
                colour = QColor(128, 0, 0);
            } else {
                continue;
            }
            // Each search starts at the beginning: a repeated heading is coloured once.
            const QTextCursor found =
                doc->find(line, 0, QTextDocument::FindWholeWords | QTextDocument::FindCaseSensitively);
            if (!found.isNull())
                format(doc, found.selectionStart(), length, colour, true);
        }
    }
    m_edit->setFocus();
    QTextCursor caret(doc);
    caret.setPosition(0);
    m_edit->setTextCursor(caret);
}

void TFrm_Clt_UpdateLog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TFrm_Clt_UpdateLog::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The event comes on losing activation as well; only a gain may select the tab.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        SyncMainTab(true, windowTitle());
}

void TFrm_Clt_UpdateLog::closeEvent(QCloseEvent *event)
{
    SyncMainTab(false, windowTitle());
    event->accept();
}

void TFrm_Clt_UpdateLog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    EnsureMinSize(this);
}

void TFrm_Clt_UpdateLog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Inside the MDI area the frame is closed, not just the page. The frame closes its inner
        // widget first, so closeEvent still runs and the tab goes too.
        if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
            frame->close();
        else
            close();
        return;
    }
    QWidget::keyPressEvent(event);
}
