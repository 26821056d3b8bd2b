/*
 * Modal form that inserts or updates one row of a category table through the AA_Tree1 endpoint.
 * Both save buttons go through SaveTreeNode, which checks the name and then, by TreeEditMode,
 * hands over to insertNode or updateNode. m_name and m_code hold the texts that count as saved:
 * FormShow sets them, a successful save moves them on, and ConfirmTreeEditClose compares the edit
 * boxes with them. The caller must therefore fill in the members, and for mode 2 both edit boxes,
 * before FormShow runs.
 */
#include "masterdata/TFrm_Clt_TreeEdit1.h"

#include "core/protocol/Endpoints.h"
#include "core/runtime/MessageSink.h"
#include "core/runtime/UnsavedWork.h"
#include "core/numbers/PinyinInitials.h"
#include "core/session/Rights.h"
#include "core/protocol/ServerRequest.h"
#include "core/session/SharedUtils.h"
#include "core/session/TextHelpers.h"
#include "core/session/WindowUtils.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Stands in for the code in the condition and checkfld parameters when the user typed none or left
// it unchanged.
const QString kTreeEditNoCode = QStringLiteral("zqv2020");
const QString kTreeEditSaveFailed = QStringLiteral("保存失败！");
} // namespace

TFrm_Clt_TreeEdit1::TFrm_Clt_TreeEdit1(QWidget *parent) : MasterRecordForm(parent)
{
    setObjectName(QStringLiteral("Frm_Clt_TreeEdit1"));
    setWindowTitle(QStringLiteral("分类资料"));

    Label4 = new QLabel(QStringLiteral("名称："), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setStyleSheet(QStringLiteral("color: red;"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(50);
    Edit1->setStyleSheet(QStringLiteral("color: red;"));
    Label1 = new QLabel(QStringLiteral("编号："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(50);
    Edit2->setPlaceholderText(QStringLiteral("新增时留空，系统自动编号"));
    Edit2->setToolTip(QStringLiteral("新增时留空，系统自动编号"));

    makeSaveButtons(this);
    setEnterChain({Edit1, Edit2}, [this]() -> QWidget * { return firstSaveButton(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_TreeEdit1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrm_Clt_TreeEdit1::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrm_Clt_TreeEdit1::BitBtn3Click);

    auto *fields = new QVBoxLayout;
    fields->addWidget(Label4);
    fields->addWidget(Edit1);
    fields->addWidget(Label1);
    fields->addWidget(Edit2);
    layOutOverSaveButtons(fields);
    setFixedSize(347, 168);
}

// Every table other than aa_goodstype gets the 01005 group here, whereas
// TFrm_Clt_TreeList::RightOf returns an empty code for a table it does not know.
QString TFrm_Clt_TreeEdit1::AddRight(const QString &table)
{
    return table == u"aa_goodstype" ? QStringLiteral("0100803") : QStringLiteral("0100503");
}

QString TFrm_Clt_TreeEdit1::EditRight(const QString &table)
{
    return table == u"aa_goodstype" ? QStringLiteral("0100804") : QStringLiteral("0100504");
}

void TFrm_Clt_TreeEdit1::FormShow()
{
    BitBtn1->setEnabled(HasRight(AddRight(TreeTable)));
    BitBtn2->setEnabled(HasRight(EditRight(TreeTable)));
    // In change mode the texts the caller put in the boxes are the saved state; a new category
    // starts from empty, so whatever is typed counts as a change.
    if (TreeEditMode == 2) {
        m_name = Edit1->text();
        m_code = Edit2->text();
    } else {
        m_name.clear();
        m_code.clear();
    }
    m_cancel = false;
    Edit1->setFocus();
    Edit1->end(false);
}

void TFrm_Clt_TreeEdit1::BitBtn1Click()
{
    SaveTreeNode();
}

void TFrm_Clt_TreeEdit1::BitBtn2Click()
{
    // accept() ends in done(), which runs the close check again. After a successful save the boxes
    // equal m_name and m_code, so it passes without a question.
    if (SaveTreeNode())
        accept();
}

void TFrm_Clt_TreeEdit1::BitBtn3Click()
{
    // Must be set before reject(), which reaches ConfirmTreeEditClose through done(); otherwise
    // unsaved text would still raise the question.
    m_cancel = true;
    reject();
}

bool TFrm_Clt_TreeEdit1::SaveTreeNode()
{
    const QString name = Edit1->text();
    if (name.isEmpty()) {
        ShowInfo(QStringLiteral("名称不能为空！"));
        Edit1->setFocus();
        return false;
    }
    const QString initials = PinyinInitials(name);
    const QString code = Edit2->text();
    return TreeEditMode == 2 ? updateNode(name, initials, code) : insertNode(name, initials, code);
}

bool TFrm_Clt_TreeEdit1::insertNode(const QString &name, const QString &initials, const QString &code)
{
    // Strings are quoted and the id is bare: with ParentID 5 the text reads 'name','initials',5.
    const QString values = u'\'' + EscapeQuotes(name) + QStringLiteral("','") + EscapeQuotes(initials) +
                           QStringLiteral("',") + QString::number(ParentID);
    const QString condition =
        QStringLiteral("tablecode='") + (code.isEmpty() ? kTreeEditNoCode : EscapeQuotes(code)) + u'\'';
    const QString msg = ServerRequest(Endpoint::AA_Tree1)
                            .text(QStringLiteral("treeflag"), QStringLiteral("0"))
                            .text(QStringLiteral("tbname"), TreeTable)
                            .text(QStringLiteral("fldcontent"), values)
                            .text(QStringLiteral("condition"), condition)
                            .text(QStringLiteral("keyid"), TreeKeyField)
                            .number(QStringLiteral("parentid"), ParentID)
                            .text(QStringLiteral("tbcode"), EscapeQuotes(code))
                            .postForMessage(NHP_Master1, kTreeEditSaveFailed);
    // An empty message means success. On failure both boxes keep their text, so the user can
    // correct it and save again.
    if (!msg.isEmpty()) {
        ShowInfo(msg);
        return false;
    }
    // The window is ready for the next name while the code stays in its box. Both saved texts
    // follow the boxes, so closing now finds no change.
    Edit1->clear();
    m_name.clear();
    m_code = Edit2->text();
    Edit1->setFocus();
    // Stays 1 when a later entry is cancelled, so the tree window still reloads for the categories
    // already added.
    SavedFlag = 1;
    return true;
}

bool TFrm_Clt_TreeEdit1::updateNode(const QString &name, const QString &initials, const QString &code)
{
    // Succeeds without a request and leaves SavedFlag alone, so an unchanged record causes no
    // reload.
    if (name == m_name && code == m_code)
        return true;
    QString set;
    if (name != m_name)
        set += QStringLiteral("name='") + EscapeQuotes(name) + QStringLiteral("',namecode='") +
               EscapeQuotes(initials) + QStringLiteral("',");
    set += QStringLiteral("tablecode='") + EscapeQuotes(code) + QStringLiteral("',");
    const QString check = u'\'' + (code != m_code ? EscapeQuotes(code) : kTreeEditNoCode) + u'\'';
    const QString msg = ServerRequest(Endpoint::AA_Tree1)
                            .text(QStringLiteral("treeflag"), QStringLiteral("1"))
                            .text(QStringLiteral("updateflag"), QStringLiteral("0"))
                            .text(QStringLiteral("tbname"), TreeTable)
                            .text(QStringLiteral("fldcontent"), DropLastChar(set))
                            .text(QStringLiteral("checkfld"), check)
                            .text(QStringLiteral("keyid"), TreeKeyField)
                            .number(QStringLiteral("tbid"), NodeID)
                            .number(QStringLiteral("parentid"), ParentID)
                            .postForMessage(NHP_Master1, kTreeEditSaveFailed);
    if (!msg.isEmpty()) {
        ShowInfo(msg);
        return false;
    }
    m_name = name;
    m_code = code;
    SavedFlag = 1;
    return true;
}

bool TFrm_Clt_TreeEdit1::ConfirmTreeEditClose()
{
    const bool changed = Edit1->text() != m_name || Edit2->text() != m_code;
    const QPushButton *save = TreeEditMode == 0 ? BitBtn1 : BitBtn2;
    // SaveTreeNode itself checks no right, so the test of the button keeps a Yes from saving where
    // that button is disabled.
    if (!changed || m_cancel || !save->isEnabled())
        return true;
    switch (UnsavedWork::askToSave(this)) {
    case MessageSink::Answer::Yes:
        // A refused or failed save returns false and keeps the window open with the text still in
        // it.
        return SaveTreeNode();
    case MessageSink::Answer::No:
        return true;
    default:
        return false;
    }
}

// QDialog leads accept(), reject(), Esc and the title bar's close button here, so this one
// override guards all of them.
void TFrm_Clt_TreeEdit1::done(int result)
{
    if (ConfirmTreeEditClose())
        MasterRecordForm::done(result);
}
