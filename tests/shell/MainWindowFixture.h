/*
 * Prepares and cleans up the surroundings of each main window test. SetUp starts from a running
 * server and a temporary folder, fixes the clocks, refills the session and installs window
 * factories and hooks that record into made, modalCalls, dialogCalls and exitCodes; openMain then
 * creates the window, and the test reads those records. Session, clocks, factories and hooks are
 * shared across the process, so TearDown has to remove what holds a pointer to the fixture. Time
 * stands still unless a test calls advance, and tick stands for a firing of the idle timer.
 */
#pragma once

#include "core/runtime/Clock.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "core/runtime/WorkerRegistry.h"
#include "core/session/AccountSettings.h"
#include "core/session/Session.h"
#include "core/session/WindowUtils.h"
#include "server/store/DemoData.h"
#include "server/store/ServerDatabase.h"
#include "shell/MainCommand.h"
#include "shell/TFrm_Main.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestServer.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlQuery>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A tabbed child as the business windows make them: its caption, SyncMainTab when it
// closes, freed on close.
class StandInChild : public QWidget
{
public:
    StandInChild(const QString &caption, QWidget *owner) : QWidget(owner)
    {
        setWindowTitle(caption);
        // An accepted close frees the widget by a deferred delete, so a pointer to it must not be
        // kept past the next events.
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Only the caption is handed over, so it must still be the text the tab was made with when
        // the window closes.
        SyncMainTab(false, windowTitle());
        event->accept();
    }
};

// A modal window that notes what it was given and closes itself once shown.
class StandInDialog : public QDialog
{
public:
    using OnShown = std::function<void(StandInDialog *)>;
    StandInDialog(QWidget *owner, OnShown onShown) : QDialog(owner), m_onShown(std::move(onShown)) {}

protected:
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        // The zero timer puts the callback off until showEvent has returned and the dialog's event
        // loop runs. With this as context, the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, this, [this] {
            if (m_onShown)
                m_onShown(this);
            // Ends a modal exec(), which would otherwise block the test for good. The callback
            // runs before it, so properties it sets are in place when the caller gets control
            // back.
            reject();
        });
    }

private:
    OnShown m_onShown;
};

// The real main window against the reference server, logged in as the demo
// administrator, with stand-ins for the windows of the other subsystems and for the
// re-login dialogs, and a fixed clock.
class MainWindowFixture : public ::testing::Test
{
protected:
    struct DialogCall
    {
        TFrm_Main::ReloginDialog dialog;
        int mode;
    };
    // One shown modal window. The members are those given at creation, while caption and timer
    // state are read when the dialog is already on screen.
    struct ModalCall
    {
        QString window;
        QVariantMap members;
        QString caption;
        bool lockTimerActive = false;
    };

    // This date is a Tuesday, which the test of the status panel's weekday text relies on.
    static QDateTime startTime() { return QDateTime(QDate(2026, 12, 15), QTime(9, 0, 0)); }
    static constexpr qint64 tick0 = 1000000;
    // Running value of the fixed tick clock. SetUp sets the clock to tick0, so both agree until
    // advance moves them.
    qint64 tickMs = tick0;

    void SetUp() override
    {
        // A failed ASSERT here skips the test body, but TearDown still runs, so that one must cope
        // with a main window and database that were never made.
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        ASSERT_TRUE(appDir.isValid());
        // A nested folder with a file in it, so that the exit test proves a filled tree is removed
        // and not just an empty folder.
        QDir(appDir.path()).mkpath(QStringLiteral("Tmp/sub"));
        QFile tmp(appDir.path() + QStringLiteral("/Tmp/sub/left.txt"));
        ASSERT_TRUE(tmp.open(QIODevice::WriteOnly));
        tmp.write("x");
        tmp.close();

        // Clocks and session must be in place before a test creates the main window, because its
        // first load reads them.
        now = startTime();
        Clock::setFixed(now);
        Clock::setFixedTick(tick0);
        resetSession();
        db = std::make_unique<ServerDatabase>(server.databaseFile());
        QString error;
        ASSERT_TRUE(db->open(&error)) << error.toStdString();

        // The navigation page is registered by hand because the first load opens it without a
        // command being run.
        registerChild(QStringLiteral("TFrm_XT_Welcome"), QStringLiteral("导航窗口"));
        for (const MainCommand &c : MainCommand::table()) {
            if (c.opens == MainCommand::Opens::Tabbed)
                registerChild(c.window, c.caption);
            else if (c.opens == MainCommand::Opens::Modal)
                registerModal(c.window);
        }
        TFrm_Main::SetReloginDialogRunner([this](TFrm_Main *, TFrm_Main::ReloginDialog d, int mode) {
            // Each request is noted before it is answered. The connection dialog reports the
            // session's Connected flag, whereas the login dialog stores loginSucceeds in the
            // session and returns it.
            dialogCalls.append({d, mode});
            if (d == TFrm_Main::ReloginDialog::Connection)
                return session().Connected;
            session().LoggedIn = loginSucceeds;
            return loginSucceeds;
        });
        // Notes the exit code instead of ending the process, so a test can go on checking after
        // the exit.
        TFrm_Main::SetTerminator([this](int code) { exitCodes.append(code); });
    }

    void TearDown() override
    {
        if (main) {
            // Workers get up to 20 seconds to end before the window they belong to is destroyed.
            WorkerRegistry::instance().waitForAll(20000);
            main.reset();
        }
        for (const QString &name : registeredChildren)
            WindowFactoryRegistry::instance().removeChild(name);
        for (const QString &name : registeredModals)
            WindowFactoryRegistry::instance().remove(name);
        // The hooks and factories capture this, so they must be gone before the fixture is.
        TFrm_Main::SetReloginDialogRunner({});
        TFrm_Main::SetTerminator({});
        db.reset();
        Clock::clearFixed();
        Clock::clearFixedTick();
    }

    void resetSession()
    {
        Session &s = session();
        s.AppDir = appDir.path();
        s.SrvBaseUrl = server.baseUrl();
        s.Connected = true;
        s.LoggedIn = true;
        s.AccountID = DemoData::kAccountSetId;
        s.AccountName = QStringLiteral("演示账套");
        s.OpID = DemoData::kAdminId;
        s.OpName = server.settings().adminName;
        s.RightName = QStringLiteral("系统管理员权限");
        s.RightDetail.clear();
        s.LoginGuid = QStringLiteral("{6A1F3C2B-0000-4000-8000-00000000C0DE}");
        s.LoginClt = QStringLiteral("127.0.0.1[127.0.0.1]:6092");
        s.LoginMachine = QStringLiteral("PC@test@0@Linux@9.2(Build2023080701)");
        s.IdleLockMin = 0;
        s.SkipUpgrader = true;
        s.UpgraderPath = appDir.path() + QStringLiteral("/ZqvUpgrader.exe");
        s.NewBillKind = -1;
        s.UpdateDlgMode = 0;
        // Emptied so that text found here after openMain must have come from the load.
        for (QString *v : {&s.CompanyName, &s.CompanyLinkman, &s.CompanyTel, &s.CompanyFax, &s.CompanyAddr,
                           &s.CompanyZip, &s.DefBatchNo, &s.DefDeliveryType, &s.DefCarNo, &s.DefChargeType,
                           &s.DefInvoice, &s.DefSupervisor, &s.DefAccountant, &s.DefCollector})
            v->clear();
        accountSettings() = AccountSettings{};
    }

    // Changes session fields only; no login is sent to the server.
    void actAsOperator(const QString &rights)
    {
        session().OpID = DemoData::kOperatorId;
        session().OpName = server.settings().operatorName;
        session().RightName = QStringLiteral("开单员");
        session().RightDetail = rights;
    }

    void registerChild(const QString &window, const QString &caption)
    {
        registeredChildren.append(window);
        // The factory counts each creation, which lets a test tell a reused window from a second
        // one with the same caption.
        WindowFactoryRegistry::instance().addChild(
            window, [this, window, caption](QWidget *owner, const QVariantMap &) {
                ++made[window];
                return new StandInChild(caption, owner);
            });
    }

    void registerModal(const QString &window, StandInDialog::OnShown onShown = {})
    {
        registeredModals.append(window);
        WindowFactoryRegistry::instance().add(window, [this, window, onShown](QWidget *owner,
                                                                              const QVariantMap &members) {
            ++made[window];
            auto *dialog = new StandInDialog(owner, [this, window, members, onShown](StandInDialog *d) {
                // Runs from the dialog's timer, so the lock timer is sampled while the modal
                // window is up. The check of main covers a dialog shown without a main window.
                modalCalls.append({window, members, d->windowTitle(), main && main->LockTM()->isActive()});
                if (onShown)
                    onShown(d);
            });
            return dialog;
        });
    }

    // Lets the UI thread serve the window's workers until they have ended.
    bool waitIdle()
    {
        // The time limit turns a stuck worker into a false result instead of a hang. The two
        // passes after the loop serve events that the last handlers have posted.
        QDeadlineTimer deadline(20000);
        while (main && WorkerRegistry::instance().isBusy(main.get()) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return !main || !WorkerRegistry::instance().isBusy(main.get());
    }

    // The main window, shown and loaded.
    void openMain()
    {
        // A failed wait here only leaves openMain; the calling test carries on with the failure
        // recorded.
        main = std::make_unique<TFrm_Main>();
        main->show();
        ASSERT_TRUE(waitIdle());
    }

    // Time passes: the date and time and the tick clock move on together.
    void advance(int seconds)
    {
        // From the start, advance(60) gives 09:01:00 and tick 1060000. It fires no timer; call
        // tick for that.
        now = now.addSecs(seconds);
        Clock::setFixed(now);
        tickMs += qint64(seconds) * 1000;
        Clock::setFixedTick(tickMs);
    }

    // One tick of the idle timer, when it runs (as the timer would fire).
    void tick()
    {
        // Calls the handler directly, as the real interval is ten seconds. A stopped timer does
        // nothing, just as in real use.
        if (main->LockTM()->isActive())
            main->LockTMTimer();
    }

    QStringList tabTexts() const
    {
        QStringList out;
        for (int i = 0; i < main->cxPageControl1()->count(); ++i)
            out.append(main->cxPageControl1()->tabText(i));
        return out;
    }

    QStringList childCaptions() const
    {
        QStringList out;
        // A frame may have lost its widget already; its own title is used then.
        for (QMdiSubWindow *sub : main->mdiArea()->subWindowList())
            out.append(sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle());
        return out;
    }

    // Counts login dialogs asked for with mode 3, the mode used for locking; the other login paths
    // use 2 and 4.
    int lockDialogs() const
    {
        int n = 0;
        for (const DialogCall &c : dialogCalls)
            if (c.dialog == TFrm_Main::ReloginDialog::Login && c.mode == 3)
                ++n;
        return n;
    }

    // Writes straight to the server's database file, past the server. The result is false on an
    // SQL error, but an update that matches no row still gives true.
    bool exec(const QString &sql)
    {
        QSqlQuery q(db->database());
        return q.exec(sql);
    }

    TestServer server;
    QTemporaryDir appDir;
    MessageRecorder messages;
    std::unique_ptr<ServerDatabase> db;
    // Null until openMain, and again after a test resets it to check what the destructor undoes.
    std::unique_ptr<TFrm_Main> main;
    QDateTime now;
    // Login dialogs fail unless a test sets this before running the command.
    bool loginSucceeds = false;
    QList<DialogCall> dialogCalls;
    QList<ModalCall> modalCalls;
    QList<int> exitCodes;
    QHash<QString, int> made;
    QStringList registeredChildren;
    QStringList registeredModals;
};
