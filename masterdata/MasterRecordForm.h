#pragma once

#include "core/runtime/WorkerDialog.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

#include <QList>
#include <QPointer>

#include <functional>

class ActivityIndicator;
class PopupEdit;
class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLayout;
class QBoxLayout;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QTreeWidget;

// What the record edit forms share: the three save buttons, the busy step, the Enter
// chain and FormShow at the first show; for the goods and customer forms also the caption
// and field grid with its capped remark, the category box with its drop-down tree and the
// category and label-caption workers. ListRecordForm adds the load and save of a list's
// record.
class MasterRecordForm : public WorkerDialog
{
    Q_OBJECT
public:
    explicit MasterRecordForm(QWidget *parent = nullptr);

    // Runs once, when the form is first shown.
    virtual void FormShow() {}

    QPushButton *BitBtn1 = nullptr; // 保存新增
    QPushButton *BitBtn2 = nullptr; // 保存退出
    QPushButton *BitBtn3 = nullptr; // 取消退出

    // The goods and customer forms: the activity of the category tree and of the label
    // captions, at the foot of the side column.
    ActivityIndicator *AID_Tree = nullptr;
    ActivityIndicator *AID_Label = nullptr;

    // The category drop-down
    QFrame *PL_TreeView = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    QPushButton *SpBtClear = nullptr; // 清空数据
    QPushButton *SpBtClose = nullptr; // 退出

    void TreeView1DblClick();
    void SpBtClearClick();
    void SpBtCloseClick();

    // A text field of at most maxLength characters.
    static QLineEdit *TextField(const char *name, int maxLength, QWidget *parent);
    // A box whose value comes from its picker only.
    static PopupEdit *PickerBox(const char *name, QWidget *parent);

protected:
    // A caption and the field it names; a caption without a field keeps its place empty.
    struct CaptionedField
    {
        const char16_t *caption = nullptr;
        QWidget *field = nullptr;
        int columnSpan = 1;
    };

    // The three save buttons, children of `parent`; the caller lays them out.
    void makeSaveButtons(QWidget *parent);
    // The side column of the goods and customer forms (Panel1): the save buttons at the top,
    // at the bottom the activity indicators, hidden until they turn: AID_Tree, `between`,
    // AID_Label.
    QFrame *makeSideColumn(const QList<ActivityIndicator *> &between = {});
    // The goods and customer form's layout: the title rows over the pages, the side column
    // on the right.
    void layOutBesideSideColumn(QWidget *titleRows, QWidget *pages, QWidget *side);
    // A drop-down panel of the form, hidden, with a lookup form of that type filling it.
    template <class Form>
    Form *makeQueryPanel(QFrame *&panel, const char *panelName, QSize size, const char *formName)
    {
        panel = makePanelFrame(panelName, size);
        auto *form = new Form(panel);
        fillPanel(panel, form, formName);
        return form;
    }
    // The form's layout: `fields` at the top, the save buttons in a row at the bottom right.
    void layOutOverSaveButtons(QLayout *fields);
    // Where Enter goes after the last field: the first save button that can be pressed.
    QPushButton *firstSaveButton() const;
    // The name code from the initials of the name, while the code is empty and the name is not.
    static void FillNameCode(const QLineEdit *name, QLineEdit *code);
    // A caption, right-aligned before its field.
    static QLabel *FieldCaption(const QString &caption, QWidget *parent);
    // The top rows of `panel`: two caption and field pairs a row.
    static void layOutTitleRows(QWidget *panel, const QList<QPair<QLabel *, QWidget *>> &pairs);
    // The remark box: plain text, Tab moves on, cut to `maxLength` characters as it is typed.
    QTextEdit *makeRemarkMemo(QWidget *parent, int maxLength);
    // The fields on `panel`, three caption and field pairs a row; under them the remark of
    // `memoHeight`, then the stop flag with the last-update line.
    static QGridLayout *layOutRecordFields(QWidget *panel, const QList<CaptionedField> &cells,
                                           QTextEdit *memo, int memoHeight, QCheckBox *stopFlag,
                                           QLabel *updateLog);
    // Makes the drop-down of the category box; a pick moves the focus to `next`.
    void setupCategoryPicker(PopupEdit *box, QWidget *next);
    // The fields Enter walks through, in order; after the last, the widget `last` gives.
    void setEnterChain(const QList<QWidget *> &chain, std::function<QWidget *()> last);
    // Runs before Enter moves the focus on from `field` (a page to bring to front).
    virtual void enterLeaving(QWidget *field) { Q_UNUSED(field) }

    // On: the shared wait window with the text and the form disabled; off: undone.
    void RecordFormBusy(bool on, const QString &text);
    // The category tree of the table into the drop-down, with the root "全部" (AID_Tree).
    void startCategoryTree(const QString &table, const QString &keyField);
    // The operator's label captions of the set applied to the containers' labels (AID_Label).
    void startLabelCaptions(const QString &setName, const QList<QWidget *> &containers);

    // The values of the form's fields, its drop-downs left out: what the operator changed
    // shows as a difference.
    QStringList fieldValues() const;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void pickTreeNode();
    QFrame *makePanelFrame(const char *name, QSize size);
    static void fillPanel(QFrame *panel, QWidget *form, const char *formName);

    QList<QPointer<QFrame>> m_dropDowns;
    QPointer<PopupEdit> m_categoryBox;
    QPointer<QWidget> m_afterCategory;
    QList<QWidget *> m_chain;
    std::function<QWidget *()> m_lastTarget;
    MemTable m_categories;
    HttpClient m_categoryClient;
    MemTable m_labels;
    HttpClient m_labelClient;
    bool m_shown = false;
};
