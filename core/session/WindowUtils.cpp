/*
 * Helpers that link windows to the application's shared services. Window placement goes through
 * one function, which centres on the main window of the current tab host, if there is one. The log
 * and picture dialogs are opened by name through the window factory, with their arguments passed
 * as named values.
 */
#include "core/session/WindowUtils.h"

#include "core/runtime/MainTabHost.h"
#include "core/runtime/MessageSink.h"
#include "core/session/Rights.h"
#include "core/session/Session.h"
#include "core/runtime/WindowFactoryRegistry.h"

#include "platform/widgets/WindowPlacement.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

void ShowInfo(const QString &text)
{
    MessageSink::instance().information(text);
}

void SyncMainTab(bool activate, const QString &caption)
{
    if (MainTabHost *host = MainTabHost::current())
        host->syncMainTab(activate, caption);
}

void EnsureMinSize(QWidget *window)
{
    if (!window)
        return;
    // Each side is raised on its own and never reduced: 600 x 700 becomes 835 x 700.
    const int w = std::max(window->width(), 835);
    const int h = std::max(window->height(), 500);
    if (w != window->width() || h != window->height())
        window->resize(w, h);
}

namespace {
QWidget *windowUtilsMainWindow()
{
    MainTabHost *host = MainTabHost::current();
    return host ? host->mainWindowWidget() : nullptr;
}
} // namespace

void PlaceWindow(QWidget *window, const QSize &size)
{
    WindowPlacement::place(window, size, windowUtilsMainWindow());
}

void FitToMainWindow(QWidget *window)
{
    if (!window)
        return;
    const Session &s = session();
    // Without a positive client size, three quarters of it would give an empty window.
    if (s.MainClientWidth <= 0 || s.MainClientHeight <= 0) {
        PlaceWindow(window, window->size());
        return;
    }
    // Dividing first drops the remainder: a width of 1023 gives 255 * 3 = 765, where multiplying
    // first would give 767.
    PlaceWindow(window, QSize((s.MainClientWidth / 4) * 3, (s.MainClientHeight / 4) * 3));
}

void PopupBelow(QWidget *control, QMenu *menu)
{
    if (!control || !menu)
        return;
    // The point is in the control's own coordinates, while popup expects screen coordinates. popup
    // returns at once and does not wait for a choice.
    menu->popup(control->mapToGlobal(QPoint(0, control->height())));
}

void ShowOpLog(int billId, int logFlag)
{
    WindowFactoryRegistry::instance().showModal(
        WindowNames::OpLog, nullptr,
        {{QStringLiteral("LogBillID"), billId}, {QStringLiteral("LogFlag"), logFlag}});
}

void ShowPicFiles(int referType, int masterId, int detailId)
{
    // Goods and staff pictures each have their own right; other refer types get an empty code, for
    // which no right is asked.
    const QString code = referType == 0   ? RightCodes::GoodsPicturesView
                         : referType == 1 ? RightCodes::StaffPicturesView
                                          : QString();
    if (!code.isEmpty() && !CheckRight(code, RefusalPath::StaffRecord))
        return;
    WindowFactoryRegistry::instance().showModal(WindowNames::PicFile, nullptr,
                                                {{QStringLiteral("ReferBillType"), referType},
                                                 {QStringLiteral("ReferMasterID"), masterId},
                                                 {QStringLiteral("ReferDetailID"), detailId}});
}

QAction *AddMenuAction(QMenu *menu, const char *name, const QString &caption)
{
    // The menu owns the new action, so callers must not delete it.
    QAction *a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    return a;
}

QAction *AddRefreshAction(QMenu *menu, QWidget *window, const char *name)
{
    QAction *a = AddMenuAction(menu, name, QStringLiteral("刷新"));
    a->setShortcut(QKeySequence(Qt::Key_F5));
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut context counts from the widgets the action is added to. Attached to the menu
    // alone, F5 would not work while the focus is in the window. The menu stays the owner.
    window->addAction(a);
    return a;
}
