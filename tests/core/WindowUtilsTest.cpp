/*
 * Checks window sizing and placement, the message boxes, the hand-over of tab changes to the main
 * window and the opening of registered windows. The tests work through process-wide objects:
 * session(), the current MainTabHost, MessageSink and WindowFactoryRegistry. A test that changes
 * session values therefore saves them first and puts them back at its end, and hosts and factories
 * are withdrawn again before the next test. Modal boxes are answered by a helper set up
 * beforehand, because the call that opens a box returns only once it is answered.
 */
#include "core/session/WindowUtils.h"
#include "core/runtime/MainTabHost.h"
#include "core/runtime/MessageSink.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "core/session/Rights.h"
#include "core/session/Session.h"
#include "platform/widgets/WindowPlacement.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(WindowUtils, FitToMainWindowTakesThreeQuartersAfterIntegerDivision)
{
    Session &s = session();
    const int w = s.MainClientWidth, h = s.MainClientHeight;
    // Neither side divides by 4, so the order of the arithmetic shows: 1023 / 4 = 255 and 255 * 3
    // = 765, 767 / 4 = 191 and 191 * 3 = 573. Multiplying first would give 767 by 575.
    s.MainClientWidth = 1023;
    s.MainClientHeight = 767;
    QWidget window;
    FitToMainWindow(&window);
    EXPECT_EQ(window.size(), QSize(765, 573));
    s.MainClientWidth = w;
    s.MainClientHeight = h;
}

TEST(WindowUtils, EnsureMinSizeGrowsOnlyWhatIsSmaller)
{
    QWidget window;
    // The least size is 835 by 500 and each side is judged alone: here the width 600 grows and the
    // height 700 stays, below 900 stays and 300 grows.
    window.resize(600, 700);
    EnsureMinSize(&window);
    EXPECT_EQ(window.size(), QSize(835, 700));
    window.resize(900, 300);
    EnsureMinSize(&window);
    EXPECT_EQ(window.size(), QSize(900, 500));
}

TEST(MessageSinkTest, InformationAndQuestionBoxes)
{
    MessageRecorder boxes;
    ShowInfo(QString::fromUtf16(u"保存成功！"));
    // The queued No serves one question. The second question finds nothing queued and gets the
    // recorder's own answer, Yes.
    boxes.answerNext(MessageSink::Answer::No);
    EXPECT_FALSE(MessageSink::instance().question(QString::fromUtf16(u"是否确定退出系统？")));
    EXPECT_TRUE(MessageSink::instance().question(QString::fromUtf16(u"是否确定退出系统？")));

    // An ASSERT, because the boxes are read by index below.
    ASSERT_EQ(boxes.count(), 3);
    const MessageSink::Box info = boxes.boxes()[0];
    EXPECT_EQ(info.title, QString::fromUtf16(u"提示"));
    EXPECT_EQ(info.icon, MessageSink::Icon::Information);
    EXPECT_EQ(info.buttons, MessageSink::Buttons::Ok);
    EXPECT_EQ(info.text, QString::fromUtf16(u"保存成功！"));
    const MessageSink::Box ask = boxes.boxes()[1];
    EXPECT_EQ(ask.title, QString::fromUtf16(u"询问"));
    EXPECT_EQ(ask.icon, MessageSink::Icon::Question);
    EXPECT_EQ(ask.buttons, MessageSink::Buttons::YesNo);
}

TEST(MessageSinkTest, ABoxAskedForOnAWorkerIsAnsweredOnTheUiThread)
{
    MessageRecorder boxes;
    std::atomic<bool> done = false; // polled by the UI thread while the worker runs
    std::thread worker([&] {
        ShowInfo(QStringLiteral("from the worker"));
        done = true;
    });
    // Events are pumped until the worker is through, so that a box passed to this thread can be
    // handled. Joining first would stop the event loop while the worker may still be waiting on
    // it.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("from the worker")});
}

TEST(MessageSinkTest, ARealBoxShowsTheTitleTextAndButtonsAndIsAnswered)
{
    QString title, text;
    QStringList buttons;
    // The driver has to exist before question() is called, since that call blocks in the box's own
    // loop. What the box shows is copied out inside the callback, before reject() closes it; a
    // rejected question counts as No.
    ModalDriver<QDialog> driver([&](QDialog *box) {
        title = box->windowTitle();
        for (QAbstractButton *b : box->findChildren<QAbstractButton *>())
            buttons << b->text();
        box->reject(); // Esc
    });
    EXPECT_FALSE(MessageSink::instance().question(QStringLiteral("?")));
    EXPECT_EQ(driver.runs(), 1);
    EXPECT_EQ(title, QString::fromUtf16(u"询问"));
    // Button order differs between platforms, so the texts are sorted before they are compared.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QString::fromUtf16(u"否(&N)"), QString::fromUtf16(u"是(&Y)")}));
}

// Records the calls in the order they arrive, so that a test can compare the whole sequence at
// once.
class FakeTabs : public MainTabHost
{
public:
    void syncMainTab(bool activate, const QString &caption) override
    {
        calls << qMakePair(activate, caption);
    }
    QList<QPair<bool, QString>> calls;
};

TEST(WindowUtils, SyncMainTabGoesToTheMainWindowWhenThereIsOne)
{
    SyncMainTab(true, QStringLiteral("no main window yet")); // nothing happens
    {
        FakeTabs tabs;
        MainTabHost::setCurrent(&tabs);
        SyncMainTab(true, QString::fromUtf16(u"员工目录"));
        SyncMainTab(false, QString::fromUtf16(u"员工目录"));
        EXPECT_EQ(tabs.calls, (QList<QPair<bool, QString>>{{true, QString::fromUtf16(u"员工目录")},
                                                           {false, QString::fromUtf16(u"员工目录")}}));
    }
    // FakeTabs has no destructor of its own and nothing above resets the host, so it is the end of
    // the base class that withdraws a current host.
    EXPECT_EQ(MainTabHost::current(), nullptr);
}

// The rule every window opens by: its size where the screen has room, centred on the main
// window, inside the screen.
TEST(WindowPlacementRule, SizeCentreAndScreen)
{
    const QRect screen(0, 0, 1024, 768);
    // Worked through: 800 by 600 leaves (1024 - 800) / 2 = 112 and (768 - 600) / 2 = 84. The
    // fourth window would start at 800, 600 and reach 1200 by 900, so it moves back to 1024 - 400
    // = 624 and 768 - 300 = 468. The last would start at -400, -300 and is held at 0, 0.
    const struct
    {
        QSize size;
        QRect anchor;
        QRect expected;
    } cases[] = {
        {{800, 600}, {0, 0, 1024, 768}, {112, 84, 800, 600}},     // centred on the main window
        {{1280, 820}, {0, 0, 1024, 768}, {0, 0, 1024, 768}},      // larger than the screen: shrunk
        {{400, 300}, {600, 400, 400, 300}, {600, 400, 400, 300}}, // centred on a small anchor
        {{400, 300}, {800, 600, 400, 300}, {624, 468, 400, 300}}, // moved in from the corner
        {{400, 300}, {-300, -200, 200, 100}, {0, 0, 400, 300}},   // and from the other one
    };
    for (const auto &c : cases)
        EXPECT_EQ(WindowPlacement::placed(c.size, c.anchor, screen), c.expected)
            << c.size.width() << "x" << c.size.height();
}

// A host with a real widget behind it, which gives FitToMainWindow something to centre on; tab
// changes are ignored.
class WindowUtilsTestMainWindow : public MainTabHost
{
public:
    void syncMainTab(bool, const QString &) override {}
    QWidget *mainWindowWidget() override { return &window; }
    QWidget window;
};

TEST(WindowPlacementRule, FitToMainWindowCentresOnIt)
{
    Session &s = session();
    const int w = s.MainClientWidth, h = s.MainClientHeight;
    WindowUtilsTestMainWindow main;
    const QRect available = main.window.screen()->availableGeometry();
    main.window.setGeometry(QRect(available.topLeft(), available.size() * 0.9));
    main.window.show();
    MainTabHost::setCurrent(&main);
    // The size comes from the session and the position from the host's widget, so the two are made
    // to agree here.
    s.MainClientWidth = main.window.width();
    s.MainClientHeight = main.window.height();
    QDialog dialog;
    FitToMainWindow(&dialog);
    EXPECT_EQ(dialog.size(), QSize((s.MainClientWidth / 4) * 3, (s.MainClientHeight / 4) * 3));
    // Centred with the frame and title bar the window manager will give it.
    const QRect outer(dialog.pos(), dialog.size().grownBy(WindowPlacement::expectedFrame(&dialog)));
    // One pixel of play, because the centre of a QRect is rounded to whole pixels when a side is
    // even.
    EXPECT_LE(std::abs(outer.center().x() - main.window.frameGeometry().center().x()), 1);
    EXPECT_LE(std::abs(outer.center().y() - main.window.frameGeometry().center().y()), 1);
    // A window's least size wins over three quarters; the screen wins over both.
    QDialog wide;
    wide.setMinimumSize(available.width() / 2 + 100, 100);
    // 400 / 4 * 3 asks for a width of 300, below the minimum set above on any screen wider than
    // 400, so the minimum decides.
    s.MainClientWidth = 400;
    FitToMainWindow(&wide);
    EXPECT_EQ(wide.width(), available.width() / 2 + 100);
    EXPECT_TRUE(available.contains(wide.geometry()));
    MainTabHost::setCurrent(nullptr);
    s.MainClientWidth = w;
    s.MainClientHeight = h;
}

// Registers a window that records what it was given and closes as soon as it is shown.
class RecordingWindows
{
public:
    explicit RecordingWindows(const QString &name) : m_name(name)
    {
        // The factory keeps a pointer to this object, so the entry must not outlive it; the
        // destructor takes it out again.
        WindowFactoryRegistry::instance().add(name, [this](QWidget *owner, const QVariantMap &members) {
            auto *w = new QDialog(owner);
            w->setObjectName(m_name);
            opened << members;
            // The timer fires once an event loop runs, which is after the factory has returned and
            // the caller has shown the window. Modality can be read only then, and accept() ends
            // the modal loop the caller is waiting in.
            QTimer::singleShot(0, w, [w, this] {
                modal = w->isModal();
                w->accept();
            });
            QObject::connect(w, &QObject::destroyed, [this] { ++freed; });
            return w;
        });
    }
    ~RecordingWindows() { WindowFactoryRegistry::instance().remove(m_name); }
    QList<QVariantMap> opened;
    bool modal = false;
    int freed = 0;

private:
    QString m_name;
};

TEST(WindowUtils, ShowOpLogOpensTheRegisteredWindowModallyAndFreesIt)
{
    ShowOpLog(1, 2); // nothing registered: nothing happens
    RecordingWindows windows(WindowNames::OpLog);
    ShowOpLog(42, 3);
    ASSERT_EQ(windows.opened.size(), 1);
    EXPECT_EQ(windows.opened[0].value(QStringLiteral("LogBillID")).toInt(), 42);
    EXPECT_EQ(windows.opened[0].value(QStringLiteral("LogFlag")).toInt(), 3);
    EXPECT_TRUE(windows.modal);
    // No events are processed between the return of ShowOpLog and this line, so the window was
    // already deleted when the call returned.
    EXPECT_EQ(windows.freed, 1);
}

TEST(WindowUtils, ShowPicFilesChecksTheRightOfItsReferType)
{
    const QString role = session().RightName, detail = session().RightDetail;
    session().RightName = QString::fromUtf16(u"操作员");
    // This detail covers the staff pictures but not the goods pictures, which is why the first two
    // calls below part ways.
    session().RightDetail = QStringLiteral("0100402");
    MessageRecorder boxes;
    RecordingWindows windows(WindowNames::PicFile);

    ShowPicFiles(0, 7, 7); // goods: refused
    ShowPicFiles(1, 8, 8); // staff: allowed
    ShowPicFiles(5, 9, 9); // another type: no check
    session().RightDetail.clear();
    ShowPicFiles(1, 8, 8); // staff: refused

    EXPECT_EQ(boxes.texts(),
              (QStringList{QString::fromUtf16(u"操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员"
                                              u"在员工目录->员工资料->产品图文中添加【浏览】权限！"),
                           QString::fromUtf16(u"操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员"
                                              u"在员工目录->员工资料->员工图文中添加【浏览】权限！")}));
    // Two of the four calls get through: the first staff call and type 5. A refused call shows its
    // message and never reaches the factory.
    ASSERT_EQ(windows.opened.size(), 2);
    EXPECT_EQ(windows.opened[0], (QVariantMap{{QStringLiteral("ReferBillType"), 1},
                                              {QStringLiteral("ReferMasterID"), 8},
                                              {QStringLiteral("ReferDetailID"), 8}}));
    EXPECT_EQ(windows.opened[1].value(QStringLiteral("ReferBillType")).toInt(), 5);
    session().RightName = role;
    session().RightDetail = detail;
}

} // namespace
