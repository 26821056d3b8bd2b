/*
 * Carries a list window from its first show to its close and keeps the main window's tab in step
 * with it. The first show event calls FormShow, activation and closing report to SyncMainTab by
 * window title, and Esc leads through closeWindow to closeEvent. Enter keys of the query bar are
 * caught by an event filter once watchSearchBar has been called.
 */
#include "core/frames/TabbedListWindow.h"

#include "core/session/Session.h"
#include "core/session/WindowUtils.h"
#include "core/runtime/WorkerRegistry.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>

TabbedListWindow::TabbedListWindow(const QString &caption, QWidget *owner) : QWidget(owner)
{
    setWindowTitle(caption);
    const Session &s = session();
    // Width and height fall back separately, to 1000 and 600, when the session holds no positive
    // value.
    resize(s.MainClientWidth > 0 ? s.MainClientWidth : 1000,
           s.MainClientHeight > 0 ? s.MainClientHeight : 600);
}

void TabbedListWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    // Set before FormShow, so that a show event raised during it does not start the window a
    // second time.
    m_shown = true;
    FormShow();
}

void TabbedListWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        closeWindow();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TabbedListWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // This event also comes when the window loses activation, which must not select its tab.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        SyncMainTab(true, windowTitle());
}

void TabbedListWindow::closeEvent(QCloseEvent *event)
{
    // The check comes first: a window that has to stay open keeps its tab and its tables.
    if (WorkerRegistry::refuseCloseWhileBusy(this, event))
        return;
    SyncMainTab(false, windowTitle());
    closeTables();
    event->accept();
}

void TabbedListWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_enforceMinSize)
        EnsureMinSize(this);
}

void TabbedListWindow::closeWindow()
{
    // Closing the frame closes the widget inside it too, so closeEvent runs on both paths.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
    else
        close();
}

// Both widgets must exist and search must be callable, as they are used without a check.
void TabbedListWindow::watchSearchBar(QWidget *modeBox, QWidget *text, std::function<void()> search)
{
    m_searchModeBox = modeBox;
    m_searchText = text;
    m_search = std::move(search);
    modeBox->installEventFilter(this);
    text->installEventFilter(this);
}

bool TabbedListWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_searchModeBox || watched == m_searchText)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_searchModeBox)
                m_searchText->setFocus();
            else
                m_search();
            // The key is consumed here, so the watched widget does not handle Enter itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
