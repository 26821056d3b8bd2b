/*
 * Edits one note: a title, its content and a private flag. The title and content boxes come from
 * the content editor base, and this class adds the check box, the layout and the SQL values.
 * Records are read through a view and written to the table behind it. An insert fills both the
 * creation and the update columns, while an update appends stampItems to the changed columns.
 */
#include "staff/TFrm_Clt_NoteEdit1.h"

#include "core/session/Session.h"
#include "core/session/SharedUtils.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
FixedRecordEditor::Setup noteEditSetup()
{
    FixedRecordEditor::Setup s;
    s.table = QStringLiteral("oa_note");
    s.view = QStringLiteral("v_oa_note");
    s.keyField = QStringLiteral("noteid");
    s.fields = QStringLiteral("title,content,opdate,opid,flag,updatetime,updateopid");
    s.uniqueField = QStringLiteral("title");
    s.repeat = QStringLiteral("标题");
    s.addRight = QStringLiteral("0102203");
    s.editRight = QStringLiteral("0102204");
    return s;
}
} // namespace

TFrm_Clt_NoteEdit1::TFrm_Clt_NoteEdit1(QWidget *owner) : ContentRecordEditor(noteEditSetup(), owner)
{
    setObjectName(QStringLiteral("Frm_Clt_NoteEdit1"));
    setWindowTitle(QStringLiteral("记事本资料"));
    CheckBox1 = new QCheckBox(QStringLiteral("私有"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));

    auto *grid = new QGridLayout;
    auto *title = new QLabel(QStringLiteral("标题："), this);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *content = new QLabel(QStringLiteral("内容："), this);
    content->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(title, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(CheckBox1, 0, 2);
    grid->addWidget(content, 1, 0);
    // Spans two columns to reach under the check box as well; the row's stretch gives it the extra
    // height when the window grows.
    grid->addWidget(Memo1, 1, 1, 1, 2);
    grid->setRowStretch(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(makeFootRow());
    layout->addWidget(makeButtonRow());
    // 私有 comes first in the tab order.
    setTabOrder(CheckBox1, Edit1);
    setTabOrder(Edit1, Memo1);
    resize(600, 420);
}

QList<QWidget *> TFrm_Clt_NoteEdit1::boxes() const
{
    return {Edit1, Memo1};
}

void TFrm_Clt_NoteEdit1::ShowRecord(bool edit)
{
    showTitleAndContent(edit);
    // A new note is private unless the box is cleared.
    CheckBox1->setChecked(edit ? recordFlag("flag") : true);
}

QPair<QString, QWidget *> TFrm_Clt_NoteEdit1::missingBox() const
{
    // The title is tested first, so when both boxes are blank the title's message and box are
    // returned.
    if (Edit1->text().trimmed().isEmpty())
        return {QStringLiteral("标题不能为空，请重新输入！"), Edit1};
    if (Memo1->toPlainText().trimmed().isEmpty())
        return {QStringLiteral("内容不能为空，请重新输入！"), Memo1};
    return {};
}

QString TFrm_Clt_NoteEdit1::insertValues() const
{
    const QString op = QString::number(session().OpID);
    // The values follow the column order of the setup. For operator 7 and a private note they are
    // title, content, time, 7, 1, time, 7: a new note counts its writer as its last updater too.
    return QuotedText(Edit1->text()) + u',' + QuotedText(Memo1->toPlainText()) + u',' +
           QuotedText(nowText()) + u',' + op + u',' +
           (CheckBox1->isChecked() ? QStringLiteral("1,") : QStringLiteral("0,")) + QuotedText(nowText()) +
           u',' + op;
}

QString TFrm_Clt_NoteEdit1::setList() const
{
    QString set = titleItem() + contentItem();
    if (CheckBox1->isChecked() != recordFlag("flag"))
        set += CheckBox1->isChecked() ? QStringLiteral("flag=1,") : QStringLiteral("flag=0,");
    // An unchanged note gives an empty list, so the stamp alone never makes an update. The flag
    // items keep their trailing comma because stampItems follows them: clearing just the box gives
    // "flag=0," and then the stamp.
    return set.isEmpty() ? QString() : set + stampItems();
}
