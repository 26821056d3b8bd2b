/*
 * Checks how the failed rows of a batch reach the user. FailedRecords collects one line per failed
 * row, and its show opens a TFrm_Clt_ShowBillInfo with them, or nothing if no row failed. A
 * callback handed to ModalDriver reads the open dialog into a Seen and clicks its button, after
 * which runBatch returns what was seen. The last test fills and shows the dialog directly.
 */
#include "core/frames/FailedRecords.h"
#include "core/frames/TFrm_Clt_ShowBillInfo.h"
#include "tests/support/ModalDriver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// What the dialog showed, read while it is open; then it is closed with its button.
struct Seen
{
    // Stays false if the callback is not run, which is how a test sees that no dialog came up.
    bool opened = false;
    QString title;
    QString memo;
    bool readOnly = false;
    bool buttonHasFocus = false;
    QString buttonText;
    QSize size;
    QWidget *owner = nullptr;
    QString heading;
};

Seen runBatch(QWidget *owner, const QList<bool> &rowOk)
{
    // Rows are processed from the last selected to the first, as the list windows delete.
    FailedRecords failures;
    // Rows are numbered from 1 while rowOk is indexed from 0, so row 5 is rowOk[4]. The list true,
    // false, true, false, false therefore reports 5, 4 and 2, in that order.
    for (int row = int(rowOk.size()); row >= 1; --row)
        if (!rowOk[row - 1])
            failures.addRow(row, QString::fromUtf16(u"该单据已审核，不能删除！"));

    Seen seen;
    // The driver has to be in place before show is called, because the dialog is read and closed
    // during that call. Capturing seen by reference works since runBatch is still running then.
    ModalDriver<TFrm_Clt_ShowBillInfo> driver([&seen](TFrm_Clt_ShowBillInfo *dialog) {
        seen.opened = dialog->objectName() == QLatin1String("TFrm_Clt_ShowBillInfo");
        seen.title = dialog->windowTitle();
        auto *memo = dialog->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
        auto *button = dialog->findChild<QPushButton *>(QStringLiteral("BitBtn3"));
        if (!memo || !button)
            return;
        // Everything is copied before the click, as the dialog may no longer exist after it.
        seen.memo = memo->toPlainText();
        seen.readOnly = memo->isReadOnly();
        seen.buttonHasFocus = dialog->focusWidget() == button;
        seen.buttonText = button->text();
        seen.size = dialog->size();
        seen.owner = dialog->parentWidget();
        // The label texts are joined in this order, so the test sees one heading however it is
        // split over them.
        for (const char *name : {"Label1", "Label2", "Label3"})
            if (auto *l = dialog->findChild<QLabel *>(QLatin1String(name)))
                seen.heading += l->text();
        button->click();
    });
    failures.show(owner);
    return seen;
}

TEST(FailedRecordsDialog, ShowsOneLinePerFailedRowInProcessingOrder)
{
    QWidget list;
    list.show();
    const Seen seen = runBatch(&list, {true, false, true, false, false});
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.title, QString::fromUtf16(u"提示"));
    EXPECT_EQ(seen.heading, QString::fromUtf16(u"以下为失败的记录："));
    EXPECT_EQ(seen.memo, QString::fromUtf16(u"序号5：该单据已审核，不能删除！\n"
                                            u"序号4：该单据已审核，不能删除！\n"
                                            u"序号2：该单据已审核，不能删除！\n"));
    EXPECT_TRUE(seen.readOnly);
    EXPECT_TRUE(seen.buttonHasFocus);
    EXPECT_EQ(seen.buttonText, QString::fromUtf16(u"退出(&C)"));
    EXPECT_EQ(seen.size, QSize(444, 288));
    EXPECT_EQ(seen.owner, &list);
    // Once runBatch has returned, no modal window may be left to block the list.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(FailedRecordsDialog, NotShownWhenEveryRowSucceeded)
{
    QWidget list;
    const Seen seen = runBatch(&list, {true, true, true});
    EXPECT_FALSE(seen.opened);
    EXPECT_TRUE(list.findChildren<TFrm_Clt_ShowBillInfo *>().isEmpty());
}

TEST(FailedRecordsDialog, LongTextScrollsAndEscCloses)
{
    TFrm_Clt_ShowBillInfo dialog;
    QString text;
    for (int i = 1; i <= 200; ++i)
        text += QStringLiteral("序号%1：失败\r\n").arg(i);
    dialog.setFailureText(text);
    dialog.show();
    // Lets pending layout and paint events run, so that the scroll range read next belongs to the
    // shown dialog.
    QCoreApplication::processEvents();
    EXPECT_GT(dialog.Memo1->verticalScrollBar()->maximum(), 0);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &esc);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
