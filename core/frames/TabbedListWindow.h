#pragma once

#include <QWidget>

#include <functional>

// The frame of the lists that live as tabbed children of the main window: as large as the
// main window's client area (835 by 500 at least, unless the window says otherwise), the
// first show runs FormShow, activation makes the tab current, Esc and closeWindow close
// the child, and a close waits for the window's workers, frees its tab and lets the window
// drop its rows.
class TabbedListWindow : public QWidget
{
    Q_OBJECT
public:
    TabbedListWindow(const QString &caption, QWidget *owner);

    virtual void FormShow() = 0;
    // Closes the MDI frame holding the window, or the window itself.
    void closeWindow();

protected:
    // The window's list rows go with it.
    virtual void closeTables() {}
    // Off: the window may be made smaller than 835 by 500.
    void setEnforceMinSize(bool on) { m_enforceMinSize = on; }
    // The query bar's Enter walk: Enter in the mode box goes on to the text, Enter in the
    // text runs the query.
    void watchSearchBar(QWidget *modeBox, QWidget *text, std::function<void()> search);
    bool eventFilter(QObject *watched, QEvent *event) override;

    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_shown = false;
    bool m_enforceMinSize = true;
    QWidget *m_searchModeBox = nullptr;
    QWidget *m_searchText = nullptr;
    std::function<void()> m_search;
};
