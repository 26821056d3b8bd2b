#pragma once

#include "core/WorkerDialog.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

#include <QList>
#include <QPointer>

#include <functional>

class ActivityIndicator;
class PopupEdit;
class QFrame;
class QPushButton;
class QTreeWidget;

// What the goods and customer edit forms share: the category box with its drop-down tree,
// the busy step, the category and label-caption workers and the Enter chain.
class MasterRecordForm : public WorkerDialog
{
    Q_OBJECT
public:
    explicit MasterRecordForm(QWidget *parent = nullptr);

    // The category drop-down
    QFrame *PL_TreeView = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    QPushButton *SpBtClear = nullptr; // 清空数据
    QPushButton *SpBtClose = nullptr; // 退出

    void TreeView1DblClick();
    void SpBtClearClick();
    void SpBtCloseClick();

    // The value of row 0 of a table as text (dates and times in their fixed forms) and as
    // a number; "" and 0 for a missing column, a null or an empty table.
    static QString CellText(const MemTable &table, const QString &column);
    static double CellNumber(const MemTable &table, const QString &column);

protected:
    // Makes the drop-down of the category box; a pick moves the focus to `next`.
    void setupCategoryPicker(PopupEdit *box, QWidget *next);
    // The fields Enter walks through, in order; after the last, the widget `last` gives.
    void setEnterChain(const QList<QWidget *> &chain, std::function<QWidget *()> last);
    // Runs before Enter moves the focus on from `field` (a page to bring to front).
    virtual void enterLeaving(QWidget *field) { Q_UNUSED(field) }

    // On: the shared wait window with the text and the form disabled; off: undone.
    void RecordFormBusy(bool on, const QString &text);
    // The category tree of the table into the drop-down, with the root "全部".
    void startCategoryTree(const QString &table, const QString &keyField, ActivityIndicator *indicator);
    // The operator's label captions of the set applied to the containers' labels.
    void startLabelCaptions(const QString &setName, ActivityIndicator *indicator,
                            const QList<QWidget *> &containers);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pickTreeNode();

    QPointer<PopupEdit> m_categoryBox;
    QPointer<QWidget> m_afterCategory;
    QList<QWidget *> m_chain;
    std::function<QWidget *()> m_lastTarget;
    MemTable m_categories;
    HttpClient m_categoryClient;
    MemTable m_labels;
    HttpClient m_labelClient;
};
