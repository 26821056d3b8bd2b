/*
 * Checks the update notes window against notes files written into a temporary AppDir. A file has
 * to be in place before the window is constructed, since the constructor already loads it. The
 * tests then compare decoded text and character formats at known positions, and catch opened links
 * through a replaceable opener.
 */
#include "core/session/Session.h"
#include "shell/TFrm_Clt_UpdateLog.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>

#include <gtest/gtest.h>

// The update notes window on notes files of the test's own.
namespace {

class UpdateLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        session().AppDir = dir.path();
    }
    // The opener is static and outlives the window. The link test's opener refers to a local list,
    // so it must be cleared before another test opens a link.
    void TearDown() override { TFrm_Clt_UpdateLog::SetLinkOpener({}); }
    void write(const QByteArray &bytes)
    {
        QFile f(dir.filePath(QStringLiteral("TP_updatelog9.2.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QTextCharFormat formatAt(QTextBrowser *edit, int position)
    {
        QTextCursor c(edit->document());
        // charFormat() looks at the character before the cursor, so index 0 needs position 1.
        c.setPosition(position + 1);
        return c.charFormat();
    }

    QTemporaryDir dir;
};

const QString kNotes = QStringLiteral("V9.2正式版发布！（2023-08-07）\n"
                                      "2023080701升级内容：修正若干问题\n"
                                      "详见 http://www.example.com/notes\n"
                                      "2023080701升级内容：修正若干问题\n");

TEST_F(UpdateLog, ReadsTheCodePageAndUtf8WithByteOrderMark)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
    } files[] = {{"utf-8 with BOM", QByteArray("\xEF\xBB\xBF") + kNotes.toUtf8()},
                 {"utf-8", kNotes.toUtf8()},
                 {"GB18030", QStringEncoder("GB18030").encode(kNotes)}};
    // WriteOnly truncates, so each round replaces the notes, and a new window must recognise the
    // encoding from the bytes alone. A byte order mark left in the text would break the comparison
    // with kNotes.
    for (const auto &f : files) {
        write(f.bytes);
        TFrm_Clt_UpdateLog w;
        EXPECT_EQ(w.RichEdit1()->toPlainText(), kNotes) << f.name;
        EXPECT_TRUE(w.RichEdit1()->isReadOnly());
    }
    EXPECT_EQ(TFrm_Clt_UpdateLog::NotesFile(), dir.filePath(QStringLiteral("TP_updatelog9.2.txt")));
}

TEST_F(UpdateLog, MissingNotesLeaveTheWindowEmpty)
{
    TFrm_Clt_UpdateLog w;
    w.show();
    EXPECT_TRUE(w.RichEdit1()->toPlainText().isEmpty());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("升级日志"));
}

TEST_F(UpdateLog, ColoursTheFirstOccurrenceOfEachHeading)
{
    write(kNotes.toUtf8());
    TFrm_Clt_UpdateLog w;
    w.show();
    QTextBrowser *edit = w.RichEdit1();
    const QString text = edit->toPlainText();
    // "正式版发布！": 14 characters maroon and bold.
    EXPECT_EQ(formatAt(edit, 0).foreground().color(), QColor(128, 0, 0));
    // Index 13 is the third digit of "2023" in the release line, so the colouring stops inside the
    // date.
    EXPECT_EQ(formatAt(edit, 13).fontWeight(), QFont::Bold);
    EXPECT_NE(formatAt(edit, 14).foreground().color(), QColor(128, 0, 0));
    // "升级内容：": 13 characters red and bold, only where the line first stands.
    const int first = int(text.indexOf(QStringLiteral("2023080701升级内容")));
    // The release line has 22 characters and a line break, so first is 23. Bold ends at 35, the
    // "内" of the heading, and 36 is plain.
    const int second = int(text.lastIndexOf(QStringLiteral("2023080701升级内容")));
    ASSERT_LT(first, second);
    EXPECT_EQ(formatAt(edit, first).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(formatAt(edit, first + 12).fontWeight(), QFont::Bold);
    EXPECT_NE(formatAt(edit, first + 13).fontWeight(), QFont::Bold);
    EXPECT_NE(formatAt(edit, second).fontWeight(), QFont::Bold);
    // Colouring must not leave the cursor further down in the notes.
    EXPECT_EQ(edit->textCursor().position(), 0);
}

TEST_F(UpdateLog, WebAddressesOpenThroughTheDesktop)
{
    write(kNotes.toUtf8());
    QList<QUrl> opened;
    TFrm_Clt_UpdateLog::SetLinkOpener([&](const QUrl &url) { opened.append(url); });
    TFrm_Clt_UpdateLog w;
    const int at = int(w.RichEdit1()->toPlainText().indexOf(QStringLiteral("http://")));
    // Three characters past the start is the "p" of "http", inside the address.
    const QTextCharFormat f = formatAt(w.RichEdit1(), at + 3);
    EXPECT_TRUE(f.isAnchor());
    EXPECT_EQ(f.anchorHref(), QStringLiteral("http://www.example.com/notes"));
    emit w.RichEdit1()->anchorClicked(QUrl(f.anchorHref()));
    // The file address must not reach the opener; a list with exactly one entry shows that.
    TFrm_Clt_UpdateLog::OpenLink(QUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("http://www.example.com/notes"))});
}

TEST_F(UpdateLog, EscClosesTheWindow)
{
    TFrm_Clt_UpdateLog w;
    w.show();
    ASSERT_TRUE(w.isVisible());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

} // namespace
