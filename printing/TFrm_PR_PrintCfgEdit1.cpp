/*
 * Adds a print style or edits one, and keeps the style table, the template file and the caller's
 * in-memory row in step. The caller sets the public members first; the first show then fills the
 * fields, from the current row when editing. Saving goes to saveEdit, which changes only the
 * values the user can edit, or to saveNew, which finds a free number, copies a template and
 * appends the style. The dialog accepts only after a successful save, so a refusal leaves it open
 * with the input kept.
 */
#include "printing/TFrm_PR_PrintCfgEdit1.h"

#include "core/session/WindowUtils.h"
#include "platform/data/MemTable.h"
#include "printing/PrintCfgTable.h"
#include "printing/PrintStyleRows.h"
#include "printing/TemplateFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kDuplicate = QStringLiteral("样式名称重复！");

QLineEdit *makeEdit(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    // The limit also cuts text set by code: a 60-character file name proposed by an import appears
    // as its first 50 characters.
    e->setMaxLength(50);
    return e;
}

} // namespace

TFrm_PR_PrintCfgEdit1::TFrm_PR_PrintCfgEdit1(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_PR_PrintCfgEdit1"));
    setWindowTitle(QStringLiteral("打印资料"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Each entry carries its kind number as data, so FormShow can select by StyleKind without
    // relying on the position.
    for (int kind = 0; kind < 4; ++kind)
        ComboBox1->addItem(PrintCfgTable::kindName(kind), kind);
    // The kind is fixed by the caller; the box only shows it, and saveNew stores its text as
    // DefaultName.
    ComboBox1->setEnabled(false);
    Edit1 = makeEdit("Edit1", this);
    Edit2 = makeEdit("Edit2", this);
    Edit4 = makeEdit("Edit4", this);
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setReadOnly(true);
    CheckBox1 = new QCheckBox(QStringLiteral("默认样式"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("样式类型："), ComboBox1);
    form->addRow(QStringLiteral("样式名称："), Edit1);
    form->addRow(QStringLiteral("自定义抬头："), Edit2);
    form->addRow(QStringLiteral("说明："), Edit4);
    form->addRow(QStringLiteral("打印文件名称："), Edit3);
    form->addRow(QString(), CheckBox1);

    Btn_Save = new QPushButton(QStringLiteral("保存(&S)"), this);
    Btn_Save->setObjectName(QStringLiteral("Btn_Save"));
    Btn_Cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Save->setAutoDefault(false);
    Btn_Cancel->setAutoDefault(false);
    connect(Btn_Save, &QPushButton::clicked, this, &TFrm_PR_PrintCfgEdit1::Btn_SaveClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btn_Save);
    buttons->addWidget(Btn_Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setFixedWidth(380);
}

void TFrm_PR_PrintCfgEdit1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A second FormShow would replace what the user has typed with the stored values.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_PR_PrintCfgEdit1::FormShow()
{
    // Only family 0 selects by kind here; for another family the first entry stays selected unless
    // the edited row names its own kind below.
    if (StyleFamily == 0)
        ComboBox1->setCurrentIndex(ComboBox1->findData(StyleKind));
    // A new style starts with the kind's name as its heading; when editing, the stored heading
    // replaces it.
    Edit2->setText(ComboBox1->currentText());
    const bool editing = EditFlag == 1 && DataSource1 && DataSource1->currentRow() >= 0;
    Edit3->setVisible(editing);
    if (editing) {
        const PrintStyle s = StyleFromRow(*DataSource1, DataSource1->currentRow());
        // A DefaultName that matches no entry gives -1, and the selection made above stays.
        const int item = ComboBox1->findText(s.DefaultName);
        if (item >= 0)
            ComboBox1->setCurrentIndex(item);
        Edit1->setText(s.stylename);
        Edit2->setText(s.MydefineName);
        Edit3->setText(s.PrintFile);
        Edit4->setText(s.remark);
        CheckBox1->setChecked(s.defaultstyle);
    }
    Edit1->setFocus();
    Edit1->end(false);
}

void TFrm_PR_PrintCfgEdit1::keyPressEvent(QKeyEvent *event)
{
    // Enter follows the order of the form and passes over Edit3 while it is hidden, as it is when
    // a style is added.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget *f = focusWidget();
        if (f == ComboBox1)
            Edit1->setFocus();
        else if (f == Edit1)
            Edit2->setFocus();
        else if (f == Edit2)
            Edit4->setFocus();
        else if (f == Edit4)
            (Edit3->isVisible() ? static_cast<QWidget *>(Edit3) : Btn_Save)->setFocus();
        else if (f == Edit3)
            Btn_Save->setFocus();
        else if (f == Btn_Save)
            Btn_SaveClick();
        else if (f == Btn_Cancel)
            reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrm_PR_PrintCfgEdit1::refuse(const QString &text, QWidget *focus)
{
    ShowInfo(text);
    // No field is given when the failure is not one that a different input would cure, such as a
    // failed write.
    if (focus)
        focus->setFocus();
}

void TFrm_PR_PrintCfgEdit1::Btn_SaveClick()
{
    if (Edit1->text().isEmpty()) {
        refuse(QStringLiteral("样式名称不能为空！"), Edit1);
        return;
    }
    if (!DataSource1)
        return;
    const bool saved = EditFlag == 1 ? saveEdit() : saveNew();
    if (saved)
        accept();
}

bool TFrm_PR_PrintCfgEdit1::saveEdit()
{
    // Without a current row there is nothing to edit, and the dialog stays open.
    const int row = DataSource1->currentRow();
    if (row < 0)
        return false;
    const PrintStyle current = StyleFromRow(*DataSource1, row);
    PrintCfgTable table;
    // An unchanged name skips the duplicate check; RecID identifies the style being edited.
    if (Edit1->text() != current.stylename &&
        table.nameTaken(Edit1->text(), StyleFamily, StyleKind, current.RecID)) {
        refuse(kDuplicate, Edit1);
        return false;
    }
    // The stored row, so that columns the list may show stale (an upload's time) stay.
    PrintStyle style = table.style(current.RecID).value_or(current);
    // Only these four values are replaced. File name, number, flags and upload details keep what
    // the table holds.
    style.stylename = Edit1->text();
    style.defaultstyle = CheckBox1->isChecked();
    style.MydefineName = Edit2->text();
    style.remark = Edit4->text();
    if (!table.update(style)) {
        refuse(kSaveFailed);
        return false;
    }
    // Written only after the table has taken the change, so a failed update leaves the list as it
    // was.
    PutStyleRow(*DataSource1, row, style);
    return true;
}

bool TFrm_PR_PrintCfgEdit1::saveNew()
{
    PrintCfgTable table;
    // With a highest curno of 4 the search starts at 5; if the file for 5 is in use and the one
    // for 6 is not, the style gets 6 as curno and in its file name.
    int n = table.maxCurno(StyleFamily, StyleKind) + 1;
    // A number whose file another style already uses would overwrite that style's template.
    while (table.styleByFile(PrintCfgTable::templateFileName(StyleKind, n)))
        ++n;
    const QString fileName = PrintCfgTable::templateFileName(StyleKind, n);
    if (fileName.isEmpty()) {
        refuse(kSaveFailed);
        return false;
    }
    const QString target = PrintCfgTable::templatePath(fileName);
    const QString source = ImportFile.isEmpty() ? PrintCfgTable::samplePath(StyleKind) : ImportFile;
    if (source.isEmpty() || !QFileInfo(source).isFile()) {
        refuse(QStringLiteral("模板报表文件不存在或丢失！"));
        return false;
    }
    // The last check before the copy: a refused name leaves no new template file behind.
    if (table.nameTaken(Edit1->text(), StyleFamily, StyleKind)) {
        refuse(kDuplicate, Edit1);
        return false;
    }
    // The file comes before the row, so a failed copy never leaves a stored style without its
    // template.
    if (!CopyTemplateFile(source, target)) {
        refuse(kSaveFailed);
        return false;
    }
    PrintStyle style;
    style.stylename = Edit1->text();
    style.defaultstyle = CheckBox1->isChecked();
    style.DefaultName = ComboBox1->currentText();
    style.MydefineName = Edit2->text();
    style.remark = Edit4->text();
    style.PrintFile = fileName;
    style.curno = n;
    style.flag1 = StyleFamily;
    style.flag2 = StyleKind;
    style.qty = 2;
    style.RecID = table.append(style);
    if (style.RecID == 0) {
        // Takes back the copy, but not when the import came from the target itself: deleting it
        // would then destroy the user's only file. Canonical paths see through links and relative
        // parts.
        if (QFileInfo(source).canonicalFilePath() != QFileInfo(target).canonicalFilePath())
            QFile::remove(target);
        refuse(kSaveFailed);
        return false;
    }
    // By now the style carries its RecID, which later edits, deletes and uploads of this row rely
    // on.
    AppendStyleRow(*DataSource1, style);
    return true;
}
