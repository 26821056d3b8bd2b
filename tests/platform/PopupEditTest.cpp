/*
 * Drives a popup edit and the grid delegate that uses it through key events and direct calls, then
 * checks what the box, the panel and the model hold. Opening raises the init signal first and
 * shows the panel after it; closing raises a signal of its own. The panel belongs to the window
 * and is only lent to a box, so it has to outlive a box that showed it. A text set from code does
 * not count as typed, and an editor without typed text must leave the model alone.
 */
#include "platform/widgets/PopupEdit.h"
#include "platform/grid/PopupColumnDelegate.h"

#include <QApplication>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The popup edit: the host's panel drops down below the box after the init signal, keeps
// the size the set-up gave it, stays the host's when a box sharing it goes; the popup column's
// editor writes back only what the operator typed.
namespace {

// Box and panel are children of the window and go with it, so the tests delete neither. The panel
// is hidden and kept out of the layout: it appears only when a box drops it down.
struct Host
{
    Host()
    {
        window.resize(500, 300);
        auto *layout = new QVBoxLayout(&window);
        edit = new PopupEdit(&window);
        layout->addWidget(edit);
        panel = new QWidget(&window);
        panel->setObjectName(QStringLiteral("PopupPanel"));
        panel->resize(300, 200);
        panel->hide();
        search = new QLineEdit(panel);
        search->setObjectName(QStringLiteral("SearchBox"));
        edit->setPopupControl(panel);
        window.show();
    }
    QWidget window;
    PopupEdit *edit;
    QWidget *panel;
    QLineEdit *search;
};

TEST(PopupEdit, InitRunsBeforeEveryOpeningAndThePanelKeepsTheSizeItGave)
{
    Host host;
    int inits = 0;
    QObject::connect(host.edit, &PopupEdit::initPopup, [&] {
        ++inits;
        EXPECT_FALSE(host.edit->isPopupOpen());
        // Widens the panel from 300 to 400 and keeps its height. The drop-down has to take its
        // size after this handler has run, or the width check below would still find 300.
        host.panel->resize(400, host.panel->height());
    });
    host.edit->showPopup();
    EXPECT_EQ(inits, 1);
    ASSERT_TRUE(host.edit->isPopupOpen());
    EXPECT_TRUE(host.panel->isVisible());
    EXPECT_EQ(host.panel->width(), 400);
    // The open panel may sit in a top-level window other than the host's, so both positions are
    // compared in screen coordinates.
    EXPECT_TRUE(host.panel->window()->geometry().top() >= host.edit->mapToGlobal(QPoint(0, 0)).y());
    host.edit->closePopup();
    EXPECT_FALSE(host.edit->isPopupOpen());
    host.edit->showPopup();
    EXPECT_EQ(inits, 2);
}

TEST(PopupEdit, DownOpensAndEscCloses)
{
    Host host;
    int closed = 0;
    QObject::connect(host.edit, &PopupEdit::popupClosed, [&] { ++closed; });
    QTest::keyClick(host.edit->lineEdit(), Qt::Key_Down);
    ASSERT_TRUE(host.edit->isPopupOpen());
    // Esc in the panel's own field passes up to the drop-down, which closes.
    QTest::keyClick(host.search, Qt::Key_Escape);
    EXPECT_FALSE(host.edit->isPopupOpen());
    EXPECT_EQ(closed, 1);
}

TEST(PopupEdit, ReadOnlyBoxOrNoPanelDoesNotOpen)
{
    Host host;
    host.edit->setReadOnly(true);
    host.edit->showPopup();
    EXPECT_FALSE(host.edit->isPopupOpen());
    PopupEdit bare;
    int inits = 0;
    QObject::connect(&bare, &PopupEdit::initPopup, [&] { ++inits; });
    // Without a panel the call has to stop before the init signal, since a handler would have
    // nothing to set up; the count therefore stays 0.
    bare.showPopup();
    EXPECT_EQ(inits, 0);
    EXPECT_FALSE(bare.isPopupOpen());
}

TEST(PopupEdit, APickOnlyBoxTakesNoTypingButDropsDown)
{
    Host host;
    host.edit->setText(QStringLiteral("甲"));
    // Locks the typing only: the inner line edit refuses keys while the box itself still reports
    // isReadOnly() as false, which is what lets Down open it.
    host.edit->setTextReadOnly(true);
    host.edit->setFocus();
    QTest::keyClicks(host.edit->lineEdit(), "xyz");
    EXPECT_EQ(host.edit->text(), QStringLiteral("甲"));
    EXPECT_FALSE(host.edit->isReadOnly());
    QTest::keyClick(host.edit->lineEdit(), Qt::Key_Down);
    EXPECT_TRUE(host.edit->isPopupOpen());
    host.edit->closePopup();
    // Read-only on top of it closes the drop-down too; lifting it keeps the text locked.
    host.edit->setReadOnly(true);
    host.edit->showPopup();
    EXPECT_FALSE(host.edit->isPopupOpen());
    host.edit->setReadOnly(false);
    EXPECT_TRUE(host.edit->lineEdit()->isReadOnly());
    host.edit->setTextReadOnly(false);
    QTest::keyClicks(host.edit->lineEdit(), "b");
    EXPECT_EQ(host.edit->text(), QStringLiteral("甲b"));
}

TEST(PopupEdit, TextTagAndTypedFlag)
{
    PopupEdit edit;
    edit.setText(QStringLiteral("朝阳区"));
    edit.setTag(7);
    EXPECT_EQ(edit.text(), QStringLiteral("朝阳区"));
    EXPECT_EQ(edit.tag(), 7);
    EXPECT_FALSE(edit.isModified());
    QTest::keyClicks(edit.lineEdit(), QStringLiteral("x"));
    EXPECT_TRUE(edit.isModified());
    // Even after a real key press has set the flag, a text set from code clears it again.
    edit.setText(QString());
    EXPECT_FALSE(edit.isModified());
}

TEST(PopupEdit, TheSharedPanelStaysWithItsHostWhenABoxGoes)
{
    Host host;
    auto *second = new PopupEdit(&host.window);
    second->setPopupControl(host.panel);
    host.edit->showPopup();
    // A second box sharing the panel takes it over from the first one's drop-down.
    second->showPopup();
    EXPECT_FALSE(host.edit->isPopupOpen());
    EXPECT_TRUE(second->isPopupOpen());
    // Deleted while its drop-down is open. Qt deletes a widget's children along with it, so the
    // panel must be back under the window before that happens.
    delete second;
    ASSERT_NE(host.panel, nullptr);
    EXPECT_EQ(host.panel->parentWidget(), &host.window);
    host.edit->showPopup();
    EXPECT_TRUE(host.edit->isPopupOpen());
}

TEST(PopupColumnDelegate, WritesBackOnlyTypedTextAndRunsTheInitWithTheCell)
{
    QStandardItemModel model(2, 2);
    model.setData(model.index(0, 0), QStringLiteral("旧值"));
    QTableView view;
    view.setModel(&model);
    QWidget panel;
    panel.resize(200, 100);
    PopupColumnDelegate delegate;
    delegate.setPopupControl(&panel);
    QModelIndex seen;
    delegate.setInitHandler([&](const QModelIndex &index, PopupEdit *) { seen = index; });
    view.setItemDelegateForColumn(0, &delegate);
    view.show();

    const QModelIndex cell = model.index(0, 0);
    // The test plays the view's part here: it creates the editor, loads it, has it written back
    // and deletes it.
    auto *editor = qobject_cast<PopupEdit *>(delegate.createEditor(view.viewport(), {}, cell));
    ASSERT_NE(editor, nullptr);
    delegate.setEditorData(editor, cell);
    EXPECT_EQ(editor->text(), QStringLiteral("旧值"));
    editor->showPopup();
    EXPECT_EQ(seen, cell);

    // The picker wrote the row meanwhile: an untouched editor leaves it alone.
    model.setData(cell, QStringLiteral("选中值"));
    delegate.setModelData(editor, &model, cell);
    EXPECT_EQ(model.data(cell).toString(), QStringLiteral("选中值"));

    // The keys go behind the 旧值 loaded earlier, not behind the model's newer value, so the
    // write-back replaces 选中值 with 旧值ab.
    QTest::keyClicks(editor->lineEdit(), QStringLiteral("ab"));
    delegate.setModelData(editor, &model, cell);
    EXPECT_EQ(model.data(cell).toString(), QStringLiteral("旧值ab"));
    // Left to the viewport, the editor would outlive the delegate and the panel, which are
    // declared after the view and so destroyed before it.
    delete editor;
}

} // namespace
