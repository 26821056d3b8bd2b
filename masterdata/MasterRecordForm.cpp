/*
 * Supplies what the record dialogs have in common: save buttons, field grids, drop-down panels, a
 * category picker, Enter moving from field to field, and background loads of categories and
 * captions. The building methods work through shared members, so their order counts:
 * makeSaveButtons comes before anything that lays out or asks for the buttons. setupCategoryPicker
 * makes the tree that startCategoryTree fills and pickTreeNode reads, and makeSideColumn makes the
 * indicators shown during the loads. Panels listed in m_dropDowns belong to pickers, and
 * fieldValues leaves their contents out.
 */
#include "masterdata/MasterRecordForm.h"

#include "core/runtime/BusyWorker.h"
#include "core/lookup/CategoryTree.h"
#include "core/grid/ColumnSettings.h"
#include "core/lookup/NODEDATA.h"
#include "core/numbers/PinyinInitials.h"
#include "core/protocol/RecordRequests.h"
#include "core/runtime/SharedWaitWindow.h"
#include "core/runtime/SyncProcedure.h"
#include "platform/grid/GridHelpers.h"
#include "platform/widgets/ActivityIndicator.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/PopupEdit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

MasterRecordForm::MasterRecordForm(QWidget *parent) : WorkerDialog(parent)
{
    // Setting the flags replaces the default ones, so the title bar gets a system menu and a close
    // box but no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

// Qt sends a show event each time the dialog appears again, but FormShow must run only for the
// first. The flag is set before the call, so that a further show event arriving while FormShow is
// still running does not start it twice.
void MasterRecordForm::showEvent(QShowEvent *event)
{
    WorkerDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

// Gives the present contents of the fields as plain texts, without field names. Two such lists can
// be compared only position by position, and only while the form keeps the same child widgets in
// the same order.
QStringList MasterRecordForm::fieldValues() const
{
    // Tells whether a widget lies inside a drop-down panel, whose contents are a means of picking
    // and not part of the record. A panel that has been deleted leaves a null QPointer and is
    // passed over.
    const auto inDropDown = [this](const QWidget *w) {
        for (const QPointer<QFrame> &panel : m_dropDowns)
            if (panel && panel->isAncestorOf(w))
                return true;
        return false;
    };
    QStringList values;
    // findChildren goes through all levels, so an editable combo box is left out here: its inner
    // line edit is found as a child of its own and already gives the text. A checkable button
    // counts as "1" or "0".
    for (const QWidget *w : findChildren<QWidget *>()) {
        if (inDropDown(w))
            continue;
        // An amount box shows its value otherwise while it has the focus.
        if (const auto *amount = qobject_cast<const CurrencyEdit *>(w))
            values << QString::number(amount->value(), 'g', 15);
        else if (const auto *line = qobject_cast<const QLineEdit *>(w))
            values << line->text();
        else if (const auto *memo = qobject_cast<const QTextEdit *>(w))
            values << memo->toPlainText();
        else if (const auto *box = qobject_cast<const QAbstractButton *>(w); box && box->isCheckable())
            values << QString::number(box->isChecked());
        else if (const auto *combo = qobject_cast<const QComboBox *>(w); combo && !combo->isEditable())
            values << combo->currentText();
    }
    return values;
}

// Only makes the buttons; placing them is left to layOutOverSaveButtons or makeSideColumn.
void MasterRecordForm::makeSaveButtons(QWidget *parent)
{
    BitBtn1 = new QPushButton(QStringLiteral("保存新增(&S)"), parent);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("保存退出(&A)"), parent);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("取消退出(&C)"), parent);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
}

void MasterRecordForm::layOutOverSaveButtons(QLayout *fields)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    // This becomes the dialog's own layout. A widget can have only one, so a form uses either this
    // method or layOutBesideSideColumn.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);
}

QPushButton *MasterRecordForm::firstSaveButton() const
{
    // isHidden is asked because isVisible would be false for every button while the dialog itself
    // is not shown yet. While RecordFormBusy has the dialog disabled, isEnabled is false for all
    // three buttons and the result is BitBtn3.
    if (BitBtn1->isEnabled() && !BitBtn1->isHidden())
        return BitBtn1;
    return BitBtn2->isEnabled() ? BitBtn2 : BitBtn3;
}

void MasterRecordForm::FillNameCode(const QLineEdit *name, QLineEdit *code)
{
    // A code that is already there is kept, so changing the name later does not renew it until the
    // code has been emptied.
    if (code->text().isEmpty() && !name->text().isEmpty())
        code->setText(PinyinInitials(name->text()));
}

QLabel *MasterRecordForm::FieldCaption(const QString &caption, QWidget *parent)
{
    auto *l = new QLabel(caption, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Two caption and field pairs share a row of four columns, and the field columns take the spare
// width. Pair 3, for example, goes to row 1 with its caption in column 2 and its field in column
// 3.
void MasterRecordForm::layOutTitleRows(QWidget *panel, const QList<QPair<QLabel *, QWidget *>> &pairs)
{
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 4, 4, 4);
    for (int i = 0; i < pairs.size(); ++i) {
        grid->addWidget(pairs[i].first, i / 2, (i % 2) * 2);
        grid->addWidget(pairs[i].second, i / 2, (i % 2) * 2 + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
}

QTextEdit *MasterRecordForm::makeRemarkMemo(QWidget *parent, int maxLength)
{
    auto *memo = new QTextEdit(parent);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setAcceptRichText(false);
    memo->setTabChangesFocus(true);
    // QTextEdit has no length limit of its own, so text that is too long is cut after each change.
    // With a limit of 5, "abcdef" becomes "abcde". setPlainText raises textChanged again, but the
    // text then fits and the second call does nothing. Text inserted in the middle pushes
    // characters off the end, and the cursor moves to the end after a cut.
    connect(memo, &QTextEdit::textChanged, this, [memo, maxLength] {
        const QString t = memo->toPlainText();
        if (t.size() > maxLength) {
            memo->setPlainText(t.left(maxLength));
            memo->moveCursor(QTextCursor::End);
        }
    });
    return memo;
}

// Lays the cells out three to a row, each with a caption and a field column, then puts the remark,
// the stop flag and the update log below them.
QGridLayout *MasterRecordForm::layOutRecordFields(QWidget *panel, const QList<CaptionedField> &cells,
                                                  QTextEdit *memo, int memoHeight, QCheckBox *stopFlag,
                                                  QLabel *updateLog)
{
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 4, 4, 4);
    int at = 0;
    for (const CaptionedField &c : cells) {
        const int row = at / 3;
        const int col = (at % 3) * 2;
        // A cell moves the count on by one whatever its columnSpan, and a cell without a field
        // leaves its place empty. A wide field therefore needs empty cells after it: cell 0 with a
        // span of 3 covers columns 1 to 3, where cell 1 would otherwise go.
        ++at;
        if (!c.field)
            continue;
        grid->addWidget(FieldCaption(QString::fromUtf16(c.caption), panel), row, col);
        grid->addWidget(c.field, row, col + 1, 1, c.columnSpan);
        c.field->setMinimumHeight(24);
    }
    // Rounds up to the first free row: 7 cells fill rows 0 to 2 and give 3, while 6 cells give 2.
    const int memoRow = (at + 2) / 3;
    grid->addWidget(FieldCaption(QStringLiteral("备注："), panel), memoRow, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(memo, memoRow, 1, 1, 5);
    memo->setFixedHeight(memoHeight);
    grid->addWidget(FieldCaption(QStringLiteral("停用标志："), panel), memoRow + 1, 0);
    grid->addWidget(stopFlag, memoRow + 1, 1);
    grid->addWidget(updateLog, memoRow + 1, 2, 1, 4);
    // The empty row below takes the spare height, which keeps the rows above together at the top.
    grid->setRowStretch(memoRow + 2, 1);
    for (int c = 0; c < 6; ++c)
        grid->setColumnStretch(c, c % 2 ? 23 : 10);
    return grid;
}

// Builds the drop-down tree for a category box and remembers the box and the field that gets the
// focus after a pick. The tree stays empty until startCategoryTree fills it.
void MasterRecordForm::setupCategoryPicker(PopupEdit *box, QWidget *next)
{
    m_categoryBox = box;
    m_afterCategory = next;
    PL_TreeView = new QFrame(this);
    PL_TreeView->setObjectName(QStringLiteral("PL_TreeView"));
    PL_TreeView->setFrameShape(QFrame::Box);
    PL_TreeView->resize(260, 300);
    m_dropDowns << PL_TreeView;
    TreeView1 = new QTreeWidget(PL_TreeView);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setToolTip(QStringLiteral("双击或回车选择类别......"));
    // Lets eventFilter see Enter in the tree and treat it as a pick.
    TreeView1->installEventFilter(this);
    SpBtClear = new QPushButton(QStringLiteral("清空数据"), PL_TreeView);
    SpBtClear->setObjectName(QStringLiteral("SpBtClear"));
    SpBtClear->setToolTip(QStringLiteral("清空已选数据"));
    SpBtClose = new QPushButton(QStringLiteral("退出"), PL_TreeView);
    SpBtClose->setObjectName(QStringLiteral("SpBtClose"));
    // Push buttons in a dialog are auto-default and could otherwise be pressed by Enter.
    for (QPushButton *b : {SpBtClear, SpBtClose})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SpBtClear);
    buttons->addStretch();
    buttons->addWidget(SpBtClose);
    auto *layout = new QVBoxLayout(PL_TreeView);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(TreeView1, 1);
    layout->addLayout(buttons);
    PL_TreeView->hide();
    box->setPopupControl(PL_TreeView);
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, &MasterRecordForm::TreeView1DblClick);
    connect(SpBtClear, &QPushButton::clicked, this, &MasterRecordForm::SpBtClearClick);
    connect(SpBtClose, &QPushButton::clicked, this, &MasterRecordForm::SpBtCloseClick);
}

// Takes the tree's current item into the category box, the id as its tag and the name as its text,
// always both together. Without a current item nothing changes and the drop-down stays open.
void MasterRecordForm::pickTreeNode()
{
    const QTreeWidgetItem *item = TreeView1 ? TreeView1->currentItem() : nullptr;
    if (!item || !m_categoryBox)
        return;
    // The root "全部" (id -1) clears the category.
    const NODEDATA node = NodeDataOf(item);
    m_categoryBox->setTag(node.id > 0 ? node.id : 0);
    m_categoryBox->setText(node.id > 0 ? node.name : QString());
    m_categoryBox->closePopup();
    if (m_afterCategory)
        m_afterCategory->setFocus();
}

void MasterRecordForm::TreeView1DblClick()
{
    pickTreeNode();
}

void MasterRecordForm::SpBtClearClick()
{
    if (m_categoryBox) {
        m_categoryBox->setTag(0);
        m_categoryBox->setText(QString());
    }
    // Closing this way puts the focus back on the box itself, whereas a pick moves on to the next
    // field.
    SpBtCloseClick();
}

void MasterRecordForm::SpBtCloseClick()
{
    if (!m_categoryBox)
        return;
    m_categoryBox->closePopup();
    m_categoryBox->setFocus();
    m_categoryBox->moveCaretToEnd();
}

// Sets the order in which Enter walks through the fields. The function `last` is not called here
// but each time Enter is pressed in the last field, so its answer can follow the state of the form
// at that moment.
void MasterRecordForm::setEnterChain(const QList<QWidget *> &chain, std::function<QWidget *()> last)
{
    m_chain = chain;
    m_lastTarget = std::move(last);
    for (QWidget *w : m_chain) {
        if (auto *box = qobject_cast<PopupEdit *>(w))
            box->lineEdit()->installEventFilter(this);
        else
            w->installEventFilter(this);
    }
}

// Handles Enter in the category tree and in the fields of the chain; other events go on to
// WorkerDialog. Returning true swallows the key, which keeps the dialog from pressing its default
// button as well.
bool MasterRecordForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (TreeView1 && watched == TreeView1) {
                pickTreeNode();
                return true;
            }
            for (int i = 0; i < m_chain.size(); ++i) {
                QWidget *w = m_chain[i];
                auto *box = qobject_cast<PopupEdit *>(w);
                if (watched != w && !(box && watched == box->lineEdit()))
                    continue;
                // In a chain of three fields, Enter in the first goes to the second, and Enter in
                // the third goes to whatever m_lastTarget returns.
                QWidget *next = i + 1 < m_chain.size() ? m_chain[i + 1]
                                : m_lastTarget         ? m_lastTarget()
                                                       : nullptr;
                // With nowhere to go, the key is left to the field and then to the dialog.
                if (!next)
                    return false;
                // Called before the focus moves, so its work on the field is done first.
                enterLeaving(w);
                // As Tab moves it: a field reached by Enter has its text selected, so that
                // typing replaces it (a price's 0.00) instead of running on after it.
                if (auto *nextBox = qobject_cast<PopupEdit *>(next))
                    nextBox->lineEdit()->setFocus(Qt::TabFocusReason);
                else
                    next->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return WorkerDialog::eventFilter(watched, event);
}

// Blocks the dialog behind the shared wait window and frees it again. A disabled widget cannot
// take the focus, so a field can be focused only after the call with `on` false.
void MasterRecordForm::RecordFormBusy(bool on, const QString &text)
{
    if (on) {
        ShowSharedWait(text, this);
        setEnabled(false);
    } else {
        HideSharedWait(this);
        setEnabled(true);
        activateWindow();
    }
}

// Loads the category rows, sorted by tablecode, in the worker step and builds the tree inside
// Synchronize, because widgets may be touched only on the UI thread. The table and the client are
// separate from those of startLabelCaptions, so the two loads do not share them.
void MasterRecordForm::startCategoryTree(const QString &table, const QString &keyField)
{
    ActivityIndicator *indicator = AID_Tree;
    RunWorker(this, {[indicator] { ShowActivity(indicator, true); },
                     [this, table, keyField] {
                         SrvGetPackData(m_categories, m_categoryClient, 0, table, QStringLiteral("*"),
                                        QStringLiteral("tablecode asc"), 1, QString());
                         Synchronize([this, keyField] {
                             BuildCategoryTree(m_categories, true, TreeView1, keyField);
                         });
                     },
                     [indicator] { ShowActivity(indicator, false); },
                     {}});
}

// Works like startCategoryTree: the captions are read in the worker step and applied inside
// Synchronize. The container list is captured by copy, as the steps may outlive this call, but the
// widgets in it must still exist when the captions are applied.
void MasterRecordForm::startLabelCaptions(const QString &setName, const QList<QWidget *> &containers)
{
    ActivityIndicator *indicator = AID_Label;
    RunWorker(this, {[indicator] { ShowActivity(indicator, true); },
                     [this, setName, containers] {
                         LoadLabelCaptions(m_labels, m_labelClient, setName);
                         Synchronize([this, containers] {
                             for (QWidget *c : containers)
                                 ApplyLabelCaptions(m_labels, c);
                         });
                     },
                     [indicator] { ShowActivity(indicator, false); },
                     {}});
}

// Builds the right-hand column with the save buttons at the top and the activity indicators at the
// bottom. The indicators in `between` stand between those of the tree and the labels, and all of
// them stay hidden until a load shows them.
QFrame *MasterRecordForm::makeSideColumn(const QList<ActivityIndicator *> &between)
{
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedWidth(120);
    makeSaveButtons(panel);
    AID_Tree = new ActivityIndicator(panel);
    AID_Tree->setObjectName(QStringLiteral("AID_Tree"));
    AID_Label = new ActivityIndicator(panel);
    AID_Label->setObjectName(QStringLiteral("AID_Label"));
    auto *side = new QVBoxLayout(panel);
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3}) {
        b->setMinimumHeight(32);
        side->addWidget(b);
    }
    side->addStretch();
    for (ActivityIndicator *a :
         QList<ActivityIndicator *>{AID_Tree} + between + QList<ActivityIndicator *>{AID_Label}) {
        a->setFixedSize(32, 32);
        a->hide();
        side->addWidget(a, 0, Qt::AlignHCenter);
    }
    return panel;
}

void MasterRecordForm::layOutBesideSideColumn(QWidget *titleRows, QWidget *pages, QWidget *side)
{
    auto *left = new QVBoxLayout;
    left->addWidget(titleRows);
    left->addWidget(pages, 1);
    // Set as the dialog's own layout, with the pages taking the spare room beside the fixed-width
    // column.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(left, 1);
    layout->addWidget(side);
}

// Makes an empty drop-down panel and lists it in m_dropDowns, so that fieldValues skips what it
// holds. fillPanel then puts the form in and hides the panel.
QFrame *MasterRecordForm::makePanelFrame(const char *name, QSize size)
{
    auto *panel = new QFrame(this);
    panel->setObjectName(QLatin1String(name));
    panel->resize(size);
    m_dropDowns << panel;
    return panel;
}

void MasterRecordForm::fillPanel(QFrame *panel, QWidget *form, const char *formName)
{
    form->setObjectName(QLatin1String(formName));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);
    // The explicit hide is needed because showing the dialog would otherwise show the panel along
    // with its other children.
    panel->hide();
}

QLineEdit *MasterRecordForm::TextField(const char *name, int maxLength, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    // The limit also cuts text set by code, not only what is typed.
    e->setMaxLength(maxLength);
    return e;
}

PopupEdit *MasterRecordForm::PickerBox(const char *name, QWidget *parent)
{
    auto *b = new PopupEdit(parent);
    b->setObjectName(QLatin1String(name));
    // A picked value is a tag and a text set together, as in pickTreeNode; typing would change the
    // text alone.
    b->setTextReadOnly(true);
    return b;
}
