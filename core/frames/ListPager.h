#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class DataGrid;
class HttpClient;
class MemTable;
class QLabel;
class QStatusBar;
class QToolButton;

// The paging of the list windows that read their rows one server page at a time: the
// paging state, the status bar with "总记录：", "总页数：" and "当前页：", the buttons 首页,
// 上一页, 下一页, 尾页 and 全部 with their enabling, the busy step ShowListBusy, and the list
// read that runs on a worker between them.
//
// A window makes one, puts it in its bottom bar, names its list grid (and line grid and
// table when it has them) and its list source, and calls NewQuery for the first read and
// for every search; the buttons and Refresh do the rest. The read fills a detached table
// on the worker, which replaces the window's list table in the paging step. Its other
// workers bracket themselves with ShowListBusy in their own synchronous steps.
class ListPager : public QWidget
{
    Q_OBJECT
public:
    // host: the window the busy step disables (the MDI child or dialog, not the frame).
    explicit ListPager(QWidget *host, QWidget *parent = nullptr);

    // Paging state, UI thread.
    int PagedFlag = 1; // 1 one page, 0 all rows; sent as flag
    int CurPage = 1;   // the page to read, from 1; sent as curpage
    int PageMove = 0;  // 0 first page or new query, 1 prior, 2 next, 3 last, 4 all rows
    int PageCount = 0; // page count of the last read
    int DataCount = 0; // row count of the last read
    int ListReady = 1; // windows with a line grid: 0 while a list read or batch operation runs

    // Controls
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel(int index) const; // 0 总记录, 1 总页数, 2 当前页
    QToolButton *SpBtFirst = nullptr;
    QToolButton *SpBtPrior = nullptr;
    QToolButton *SpBtNext = nullptr;
    QToolButton *SpBtLast = nullptr;
    QToolButton *SpBtAll = nullptr;

    // The window's grids. With a line grid the busy-off step of mode 0 sets ListReady and
    // closes the line table when the list is empty; without, the busy-off step of
    // FirstRowMode selects the first row.
    QPointer<DataGrid> ListGrid;
    QPointer<DataGrid> LineGrid;
    MemTable *LineTable = nullptr;
    int FirstRowMode = 0;
    // The grids a busy step of the mode puts in update mode; empty: the list grid, and with
    // mode -1 (grid set-up) the line grid too.
    std::function<QList<DataGrid *>(int mode)> BusyGrids;
    // Runs at the end of every busy-off step, after the first-row rule.
    std::function<void(int mode)> AfterBusyOff;

    // What a list read reads.
    struct ListSource
    {
        MemTable *table = nullptr; // the window's list table, shown by the list grid
        HttpClient *client = nullptr;
        QString view; // "v_ss_sale a"
        QString sort; // "saleid desc"
        // UI thread: the field list (ListFields) and the condition; without them "*" and "".
        std::function<QString()> fields;
        std::function<QString()> condition;
        // Worker thread: more work on the rows read, before they are shown (pictures).
        std::function<void(MemTable &rows)> afterRead;
        int endMode = 0; // the mode of the busy-off step that ends a list read
    };
    ListSource Source;

    // Navigation handlers: each sets the state and starts the list read.
    void SpBtFirstClick();
    void SpBtPriorClick();
    void SpBtNextClick();
    void SpBtLastClick();
    void SpBtAllClick();
    // A new query (first show, search, tree or preset click): page 1, paged, move 0.
    void NewQuery();
    // Reads again with the state unchanged (刷新).
    void Refresh();
    // Starts the list-read worker with the state as it stands.
    void StartListRead();

    // The paging step after every list read: columns unsorted, buttons, status texts.
    void ApplyPagingStep();
    // "总记录：" follows the rows the list table gained or lost since the last read (a record
    // added through its form, rows deleted); the list grid's resets call it. UI thread.
    void FollowRowCount();
    // The busy step: on, the mode's grids in update mode, the shared wait window with the
    // text and the host disabled; off, all of it undone, the host focused, then the
    // window's end-of-read rule.
    void ShowListBusy(bool on, const QString &text, int mode);

Q_SIGNALS:
    // After the busy-off step of a list read.
    void listReadFinished();

private:
    QList<DataGrid *> busyGrids(int mode) const;

    int listRows() const;
    void watchListGrid();

    QPointer<QWidget> m_host;
    QLabel *m_panels[3] = {};
    int m_rowsAtRead = 0; // rows of the list table after the last read
    QPointer<QObject> m_watchedModel;
};
