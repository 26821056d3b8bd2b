#pragma once

#include <QString>

#include <QSize>

class QAction;
class QMenu;
class QWidget;

// Small window helpers shared by every subsystem. UI thread only.

// The information box: title "提示", information icon, one OK button (through MessageSink).
void ShowInfo(const QString &text);

// Activates (true) or frees (false) the main window's first tab with that caption; a
// caption no tab has, or no main window, does nothing. Tabbed child windows call it with
// their caption when activated and when closed.
void SyncMainTab(bool activate, const QString &caption);

// Widens a window to 835 and heightens it to 500 pixels where it is smaller.
void EnsureMinSize(QWidget *window);
// The rule by which every window opens: at the size its design gives, centred on the main
// window (on the screen while there is none), and inside the available area of that
// screen; a size larger than the screen shrinks to it (WindowPlacement). Call it before
// the window is shown or in its first showEvent; an MDI child is placed by its MDI area.
void PlaceWindow(QWidget *window, const QSize &size);
// PlaceWindow at three quarters of the main window's client area: (MainClientWidth div 4)
// * 3 by (MainClientHeight div 4) * 3; without a main window, at the window's own size.
void FitToMainWindow(QWidget *window);

// Pops the menu up below the control's bottom-left corner.
void PopupBelow(QWidget *control, QMenu *menu);

// An item of a window's menu, named for the tests and the rights.
QAction *AddMenuAction(QMenu *menu, const char *name, const QString &caption);
// The menu's 刷新 on F5, which works while the focus is anywhere in the window.
QAction *AddRefreshAction(QMenu *menu, QWidget *window, const char *name);

// The operation log of one bill (log flag 2 delivery note, 3 receipt), modal.
void ShowOpLog(int billId, int logFlag);
// The attachment gallery of one record (refer type 0 goods, 1 staff), modal, after the
// right to see those attachments; refused, it shows the refusal and opens nothing.
void ShowPicFiles(int referType, int masterId, int detailId);

// The class names under which app/ registers the windows these helpers open, and the
// members they hand over.
namespace WindowNames {
inline const QString OpLog = QStringLiteral("TFrm_Clt_OpLog");
inline const QString PicFile = QStringLiteral("TFrm_Clt_PicFile1");
} // namespace WindowNames
