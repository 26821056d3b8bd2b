/*
 * Edits one department as five text boxes and a stop flag. The setup tells the shared editor base
 * which table, key and columns to work with, and the overrides supply the rest: ShowRecord fills
 * the boxes, missingBox and the two unique methods serve the checks, and insertValues or setList
 * turns the boxes into SQL text. Changes are found by comparing the boxes with the record text
 * that the base holds.
 */
#include "staff/TFrm_Clt_DepartmentEdit1.h"

#include "core/numbers/PinyinInitials.h"
#include "core/session/SharedUtils.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
FixedRecordEditor::Setup departmentEditSetup()
{
    FixedRecordEditor::Setup s;
    s.table = QStringLiteral("aa_department");
    s.view = QStringLiteral("aa_department");
    s.keyField = QStringLiteral("departmentid");
    // insertValues gives its values by position in this same order, so a column added or moved
    // here must be added or moved there too.
    s.fields = QStringLiteral("name,namecode,controller,billmark,remark,useflag");
    s.uniqueField = QStringLiteral("name");
    s.repeat = QStringLiteral("名称");
    s.addRight = QStringLiteral("0100203");
    s.editRight = QStringLiteral("0100204");
    return s;
}

QLineEdit *departmentEditLine(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    return e;
}
} // namespace

TFrm_Clt_DepartmentEdit1::TFrm_Clt_DepartmentEdit1(QWidget *owner)
    : FixedRecordEditor(departmentEditSetup(), owner)
{
    setObjectName(QStringLiteral("Frm_Clt_DepartmentEdit1"));
    setWindowTitle(QStringLiteral("部门资料"));
    Edit1 = departmentEditLine(this, "Edit1", 50);
    Edit5 = departmentEditLine(this, "Edit5", 50);
    Edit2 = departmentEditLine(this, "Edit2", 50);
    Edit4 = departmentEditLine(this, "Edit4", 10);
    Edit3 = departmentEditLine(this, "Edit3", 100);
    CheckBox1 = new QCheckBox(QStringLiteral("停用标志"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    auto *grid = new QGridLayout;
    // The rows stand in the order that boxes() returns; change both together to keep that list in
    // step with the screen.
    const QPair<const char16_t *, QLineEdit *> rows[] = {{u"名称：", Edit1},
                                                         {u"助记码：", Edit5},
                                                         {u"负责人：", Edit2},
                                                         {u"单据代号：", Edit4},
                                                         {u"备注：", Edit3}};
    int r = 0;
    for (const auto &[caption, edit] : rows) {
        auto *label = new QLabel(QString::fromUtf16(caption), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
        ++r;
    }
    grid->addWidget(CheckBox1, r, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(makeButtonRow());
    resize(420, 280);
    // Leaving either of these two boxes may fill in the mnemonic, see eventFilter.
    for (QLineEdit *e : {Edit1, Edit5})
        e->installEventFilter(this);
}

void TFrm_Clt_DepartmentEdit1::FormShow()
{
    setWindowTitle(QStringLiteral("部门资料"));
    FixedRecordEditor::FormShow();
}

QList<QWidget *> TFrm_Clt_DepartmentEdit1::boxes() const
{
    return {Edit1, Edit5, Edit2, Edit4, Edit3};
}

QWidget *TFrm_Clt_DepartmentEdit1::afterLastBox() const
{
    // Picks the first of the three buttons that is enabled; nullptr means that none of them can
    // take the focus.
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3})
        if (b->isEnabled())
            return b;
    return nullptr;
}

bool TFrm_Clt_DepartmentEdit1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && (watched == Edit1 || watched == Edit5))
        Edit1Exit();
    // The event goes on to the base whatever happened above, because filling in the mnemonic must
    // not swallow the focus change.
    return FixedRecordEditor::eventFilter(watched, event);
}

// Leaving Edit5 calls this as well, so a mnemonic that the user empties is derived again as soon
// as that box loses the focus, provided there is a name.
void TFrm_Clt_DepartmentEdit1::Edit1Exit()
{
    // A mnemonic typed by hand is never replaced.
    if (Edit5->text().isEmpty() && !Edit1->text().isEmpty())
        Edit5->setText(PinyinInitials(Edit1->text()));
}

void TFrm_Clt_DepartmentEdit1::ShowRecord(bool edit)
{
    if (edit) {
        Edit1->setText(recordText("name"));
        Edit5->setText(recordText("namecode"));
        Edit2->setText(recordText("controller"));
        Edit4->setText(recordText("billmark"));
        Edit3->setText(recordText("remark"));
        CheckBox1->setChecked(recordFlag("useflag"));
        return;
    }
    Edit1->setText(InitialName);
    // The name handed over is used up here, so the next new record starts with an empty name box.
    InitialName.clear();
    for (QLineEdit *e : {Edit5, Edit2, Edit4, Edit3})
        e->clear();
    CheckBox1->setChecked(false);
}

QPair<QString, QWidget *> TFrm_Clt_DepartmentEdit1::missingBox() const
{
    // A name made of blanks alone counts as missing. The empty pair below, with no text and no
    // box, means that nothing is missing.
    if (Edit1->text().trimmed().isEmpty())
        return {QStringLiteral("名称不能为空，请重新输入！"), Edit1};
    return {};
}

QString TFrm_Clt_DepartmentEdit1::insertValues() const
{
    return QuotedText(Edit1->text()) + u',' + QuotedText(Edit5->text()) + u',' + QuotedText(Edit2->text()) +
           u',' + QuotedText(Edit4->text()) + u',' + QuotedText(Edit3->text()) + u',' +
           (CheckBox1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

// Lists just the changed columns, each item ending in a comma. If the remark changes and the flag
// is newly ticked, the text is the remark item, then "useflag=1,", and the chop removes the last
// comma. Without changes the string is empty and chop leaves it empty.
QString TFrm_Clt_DepartmentEdit1::setList() const
{
    QString set;
    const QPair<const char *, QLineEdit *> texts[] = {
        {"name", Edit1}, {"namecode", Edit5}, {"controller", Edit2}, {"billmark", Edit4}, {"remark", Edit3}};
    for (const auto &[column, edit] : texts)
        if (edit->text() != recordText(column))
            set += QLatin1String(column) + u'=' + QuotedText(edit->text()) + u',';
    if (CheckBox1->isChecked() != recordFlag("useflag"))
        set += CheckBox1->isChecked() ? QStringLiteral("useflag=1,") : QStringLiteral("useflag=0,");
    set.chop(1);
    return set;
}

QString TFrm_Clt_DepartmentEdit1::uniqueText() const
{
    return Edit1->text();
}

// Tells a renamed department from one that keeps its name, whose own row would otherwise look like
// a repeat.
bool TFrm_Clt_DepartmentEdit1::uniqueChanged() const
{
    return Edit1->text() != recordText("name");
}
