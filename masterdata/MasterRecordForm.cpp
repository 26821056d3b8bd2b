#include "masterdata/MasterRecordForm.h"

#include "core/BusyWorker.h"
#include "core/CategoryTree.h"
#include "core/ColumnSettings.h"
#include "core/NODEDATA.h"
#include "core/RecordRequests.h"
#include "core/SharedWaitWindow.h"
#include "core/SyncProcedure.h"
#include "platform/grid/GridHelpers.h"
#include "platform/widgets/ActivityIndicator.h"
#include "platform/widgets/PopupEdit.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

MasterRecordForm::MasterRecordForm(QWidget *parent) : WorkerDialog(parent) {}

QString MasterRecordForm::CellText(const MemTable &table, const QString &column)
{
    const int c = table.fieldIndex(column);
    if (c < 0 || !table.isActive() || table.rowCount() < 1 || table.isNull(0, c))
        return {};
    const QVariant v = table.value(0, c);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

double MasterRecordForm::CellNumber(const MemTable &table, const QString &column)
{
    const int c = table.fieldIndex(column);
    if (c < 0 || !table.isActive() || table.rowCount() < 1 || table.isNull(0, c))
        return 0.0;
    return table.value(0, c).toDouble();
}

void MasterRecordForm::setupCategoryPicker(PopupEdit *box, QWidget *next)
{
    m_categoryBox = box;
    m_afterCategory = next;
    PL_TreeView = new QFrame(this);
    PL_TreeView->setObjectName(QStringLiteral("PL_TreeView"));
    PL_TreeView->setFrameShape(QFrame::Box);
    PL_TreeView->resize(260, 300);
    TreeView1 = new QTreeWidget(PL_TreeView);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setToolTip(QStringLiteral("双击或回车选择类别......"));
    TreeView1->installEventFilter(this);
    SpBtClear = new QPushButton(QStringLiteral("清空数据"), PL_TreeView);
    SpBtClear->setObjectName(QStringLiteral("SpBtClear"));
    SpBtClear->setToolTip(QStringLiteral("清空已选数据"));
    SpBtClose = new QPushButton(QStringLiteral("退出"), PL_TreeView);
    SpBtClose->setObjectName(QStringLiteral("SpBtClose"));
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
                QWidget *next = i + 1 < m_chain.size() ? m_chain[i + 1]
                                : m_lastTarget         ? m_lastTarget()
                                                       : nullptr;
                if (!next)
                    return false;
                enterLeaving(w);
                if (auto *nextBox = qobject_cast<PopupEdit *>(next))
                    nextBox->lineEdit()->setFocus();
                else
                    next->setFocus();
                return true;
            }
        }
    }
    return WorkerDialog::eventFilter(watched, event);
}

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

void MasterRecordForm::startCategoryTree(const QString &table, const QString &keyField,
                                         ActivityIndicator *indicator)
{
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

void MasterRecordForm::startLabelCaptions(const QString &setName, ActivityIndicator *indicator,
                                          const QList<QWidget *> &containers)
{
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
