#pragma once

#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class ActivityIndicator;
class DataGrid;
class PopupEdit;
class QFrame;
class QLineEdit;
class QPushButton;

// What the one- and two-level lookup panels share: the search field over a result grid,
// the buttons "清空数据", "新增" and "退出", the search of page 1 on every change of the
// text (a worker whose fetch step sends the request on the UI thread), the keys, and the
// two kinds of target: a popup edit of the host, or the current row of a host grid.
class LookupPanelBase : public QWidget
{
    Q_OBJECT
public:
    explicit LookupPanelBase(QWidget *parent = nullptr);
    ~LookupPanelBase() override;

    // Controls
    QFrame *Panel4 = nullptr;
    QFrame *Panel1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *SpBtSearch = nullptr;
    QFrame *Panel3 = nullptr;
    QPushButton *SpBtClear = nullptr;
    DataGrid *cxGrid1 = nullptr; // also the result view (cxGDBTV_Q)
    QFrame *Panel2 = nullptr;
    QPushButton *SpBtAdd = nullptr;
    QPushButton *SpBtClose = nullptr;
    ActivityIndicator *AID_PopData = nullptr;
    MemTable FDM_Pop;
    HttpClient NHP_Pop;

    DataGrid *cxGDBTV_Q() const { return cxGrid1; }

    // Members of the set-up
    QString QueryTable;
    QString KeyField;
    QString QueryFields;
    QString QueryCondition;
    QString PickedName;
    QString ExtraCondition;
    QString HostField;
    QString EditorTable;
    QString EditorKeyField;
    int GridMode = 0;
    qint64 PickedID = 0;
    QPointer<PopupEdit> TargetEdit;
    QPointer<QWidget> PopupPanel;
    bool SettingUp = false;
    MemTable *HostDataSet = nullptr;
    QPointer<DataGrid> HostGrid;
    QPointer<DataGrid> HostView;

    // Handlers
    void Edit1Change();
    void SpBtSearchClick();
    void Edit1DblClick();
    void SpBtClearClick();
    virtual void SpBtAddClick() = 0;
    void SpBtCloseClick();

    // Search steps
    static void QueryWorker(const QPointer<LookupPanelBase> &self);
    void ShowQueryBusy(bool on);
    void FetchQueryRows();
    // Starts a search with the condition standing in QueryCondition. While one runs, the
    // search is made when it ends, with the condition as it then stands: keys typed during a
    // read are kept and the last search is for the whole text.
    void startSearch();

    // Takes the current row of the result (Enter, double click).
    virtual void PickRow() = 0;
    // Enter and double click: the pick, or, while a search runs, the pick of the result of
    // the whole text once it is in (a scanner sends its digits and Enter at once).
    void requestPick();

    // Set-up helpers: the first part of every set-up with the storing of its targets, and
    // "新增" enabled exactly when its editor is registered.
    // The first part of every set-up, and the storing of its targets.
    void beginSetup(int gridMode, MemTable *hostDataSet, DataGrid *hostGrid, DataGrid *hostView,
                    const QString &hostField, QWidget *popupPanel, PopupEdit *targetEdit);
    void setAddAvailable(const QString &className);

Q_SIGNALS:
    // A pick or a clear changed the host grid's row (grid mode), after the post.
    void hostRowPosted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    // The condition of the search for the escaped text t (never empty).
    virtual QString searchCondition(const QString &t) const = 0;
    // The condition of the fetch from QueryCondition.
    virtual QString fetchCondition() const = 0;

    // Grid mode: focus the host grid and open the editor of the column after HostField, or
    // go to the next record after the last column.
    void moveHostEditorOn();
    // Puts the host table into edit mode on its current row; when it is empty, into insert
    // mode if appendWhenEmpty. False when the table cannot be edited.
    bool editHostRow(bool appendWhenEmpty = true);
    // Shows the host table's changed row and tells the host.
    void hostRowChanged();
    // Popup mode: closes the drop-down and leaves the caret at the end of the box.
    void closeTargetPopup(bool focus);
    // The editor of "新增" by class name, modal, with the members; the list shows the row it
    // appended. False when no factory is registered.
    bool openEditor(const QString &className, QVariantMap members);
    static QString escapedLike(const QString &field, const QString &t);

private:
    void launchSearch();
    // The last step of a search: the next one when more was asked for, else a waiting pick.
    void endSearch();

    bool m_searchRunning = false;
    bool m_pickWhenSearched = false;
    quint64 m_searchesAsked = 0;
    quint64 m_searchesFetched = 0; // the ask the last fetch answered
};
