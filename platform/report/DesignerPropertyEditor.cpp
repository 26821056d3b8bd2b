/*
 * Shows the properties of one report element as a two-column table and turns user input into
 * propertyEdited signals; it reads the element but never writes to it. setElement builds the rows
 * through makeEditor and keeps one editor per property name in m_editors, the map that refresh and
 * commitPending walk. Values come in through refresh and setEditorValue and go out through the
 * lambdas connected in makeEditor. For typed text, the line edit's modified flag tells user input
 * from loaded values, and it is cleared before an edit is handed out.
 */
#include "platform/report/DesignerPropertyEditor.h"

#include "platform/report/ReportElement.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

DesignerPropertyEditor::DesignerPropertyEditor(QWidget *parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("designerProperties"));
    setColumnCount(2);
    setHorizontalHeaderLabels({QStringLiteral("属性"), QStringLiteral("值")});
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(24);
    setSelectionMode(QAbstractItemView::NoSelection);
    // The values sit in cell widgets, so the table's own item editing stays off; otherwise a
    // double click on a label would open it for typing.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setToolTip(QStringLiteral("所选对象的属性；修改后按回车确认"));
}

// Looks the name up in a table built on the first call. A name without an entry comes back
// unchanged, so a new property still gets a readable row: "bold" gives 粗体, an unlisted "foo" gives
// "foo".
QString DesignerPropertyEditor::caption(const QString &name)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("name"), QStringLiteral("名称")},
        {QStringLiteral("description"), QStringLiteral("说明")},
        {QStringLiteral("paper"), QStringLiteral("纸张")},
        {QStringLiteral("paperWidth"), QStringLiteral("纸宽（毫米）")},
        {QStringLiteral("paperHeight"), QStringLiteral("纸高（毫米）")},
        {QStringLiteral("orientation"), QStringLiteral("方向")},
        {QStringLiteral("leftMargin"), QStringLiteral("左边距（毫米）")},
        {QStringLiteral("topMargin"), QStringLiteral("上边距（毫米）")},
        {QStringLiteral("rightMargin"), QStringLiteral("右边距（毫米）")},
        {QStringLiteral("bottomMargin"), QStringLiteral("下边距（毫米）")},
        {QStringLiteral("fontFamily"), QStringLiteral("字体")},
        {QStringLiteral("fontSize"), QStringLiteral("字号（像素）")},
        {QStringLiteral("visible"), QStringLiteral("可见")},
        {QStringLiteral("kind"), QStringLiteral("类型")},
        {QStringLiteral("height"), QStringLiteral("高度（毫米）")},
        {QStringLiteral("stretch"), QStringLiteral("伸展")},
        {QStringLiteral("dataset"), QStringLiteral("数据集")},
        {QStringLiteral("rowCount"), QStringLiteral("行数")},
        {QStringLiteral("columns"), QStringLiteral("列数")},
        {QStringLiteral("columnWidth"), QStringLiteral("列宽（毫米）")},
        {QStringLiteral("columnGap"), QStringLiteral("列间距（毫米）")},
        {QStringLiteral("copiesField"), QStringLiteral("份数字段")},
        {QStringLiteral("dataBand"), QStringLiteral("所属数据区")},
        {QStringLiteral("groupHeader"), QStringLiteral("所属分组头")},
        {QStringLiteral("condition"), QStringLiteral("分组条件")},
        {QStringLiteral("startNewPage"), QStringLiteral("新页开始")},
        {QStringLiteral("printOnFirstPage"), QStringLiteral("首页打印")},
        {QStringLiteral("printOnLastPage"), QStringLiteral("末页打印")},
        {QStringLiteral("repeatOnEveryPage"), QStringLiteral("每页重复")},
        {QStringLiteral("left"), QStringLiteral("左（毫米）")},
        {QStringLiteral("top"), QStringLiteral("上（毫米）")},
        {QStringLiteral("width"), QStringLiteral("宽度（毫米）")},
        {QStringLiteral("text"), QStringLiteral("文本")},
        {QStringLiteral("bold"), QStringLiteral("粗体")},
        {QStringLiteral("italic"), QStringLiteral("斜体")},
        {QStringLiteral("underline"), QStringLiteral("下划线")},
        {QStringLiteral("strikeOut"), QStringLiteral("删除线")},
        {QStringLiteral("color"), QStringLiteral("颜色")},
        {QStringLiteral("background"), QStringLiteral("背景色")},
        {QStringLiteral("frame"), QStringLiteral("边框")},
        {QStringLiteral("frameWidth"), QStringLiteral("边框宽度")},
        {QStringLiteral("frameLeftWidth"), QStringLiteral("左边框宽度")},
        {QStringLiteral("frameTopWidth"), QStringLiteral("上边框宽度")},
        {QStringLiteral("frameRightWidth"), QStringLiteral("右边框宽度")},
        {QStringLiteral("frameBottomWidth"), QStringLiteral("下边框宽度")},
        {QStringLiteral("frameColor"), QStringLiteral("边框颜色")},
        {QStringLiteral("frameStyle"), QStringLiteral("边框线型")},
        {QStringLiteral("hAlign"), QStringLiteral("水平对齐")},
        {QStringLiteral("vAlign"), QStringLiteral("垂直对齐")},
        {QStringLiteral("wordWrap"), QStringLiteral("自动换行")},
        {QStringLiteral("clipped"), QStringLiteral("超出裁剪")},
        {QStringLiteral("allowExpressions"), QStringLiteral("允许表达式")},
        {QStringLiteral("format"), QStringLiteral("显示格式")},
        {QStringLiteral("hideZeros"), QStringLiteral("零值不显示")},
        {QStringLiteral("paddingX"), QStringLiteral("左右留白")},
        {QStringLiteral("paddingY"), QStringLiteral("上下留白")},
        {QStringLiteral("lineSpacing"), QStringLiteral("行距")},
        {QStringLiteral("lineWidth"), QStringLiteral("线宽")},
        {QStringLiteral("style"), QStringLiteral("线型")},
        {QStringLiteral("stretchToBand"), QStringLiteral("随区伸展")},
        {QStringLiteral("fill"), QStringLiteral("填充色")},
        {QStringLiteral("cornerRadius"), QStringLiteral("圆角半径")},
        {QStringLiteral("file"), QStringLiteral("图片文件")},
        {QStringLiteral("field"), QStringLiteral("图片字段")},
        {QStringLiteral("imageData"), QStringLiteral("内嵌图片")},
        {QStringLiteral("fit"), QStringLiteral("缩放方式")},
        {QStringLiteral("symbology"), QStringLiteral("条码类型")},
        {QStringLiteral("showText"), QStringLiteral("显示文字")},
        {QStringLiteral("html"), QStringLiteral("内容")},
        {QStringLiteral("grow"), QStringLiteral("自动增高")},
        {QStringLiteral("expression"), QStringLiteral("勾选条件")},
        {QStringLiteral("mark"), QStringLiteral("标记")},
        {QStringLiteral("showUnchecked"), QStringLiteral("未勾选时显示方框")},
    };
    return captions.value(name, name);
}

// Throws the old rows away and builds new ones in property list order; null leaves the table
// empty. Text typed but not confirmed is dropped, because propertyEdited is blocked while the old
// editors go: m_element already points to the new element, and a late edit would be taken for a
// change of that one. Call commitPending first to keep such text.
void DesignerPropertyEditor::setElement(ReportElement *element)
{
    m_element = element;
    m_editors.clear();
    {
        // An editor losing the focus on its way out edits nothing.
        const QSignalBlocker block(this);
        setRowCount(0); // the old editors go with deleteLater
    }
    if (!element)
        return;
    const auto &entries = element->propertyList().entries();
    setRowCount(int(entries.size()));
    for (int row = 0; row < int(entries.size()); ++row) {
        const QString name = entries[row].info.name;
        auto *label = new QTableWidgetItem(caption(name));
        label->setToolTip(name);
        // The label shows the translated caption, so the row also carries the raw property name.
        label->setData(Qt::UserRole, name);
        setItem(row, 0, label);
        QWidget *editor = makeEditor(row, name);
        m_editors.insert(name, editor);
    }
    // makeEditor leaves the editors blank; the values are loaded here in one pass.
    refresh();
}

// Null for a name without a row. Where the cell also holds a button, this is the line edit inside
// the cell, not the cell widget.
QWidget *DesignerPropertyEditor::editor(const QString &name) const
{
    return m_editors.value(name);
}

// Picks the editor by property type and connects it to propertyEdited. The name must come from
// m_element's own list, as the entry found is used without a null check. Bool is tested first,
// then lists, and everything else becomes a line edit. The choices are copied into the combo here,
// so setTextChoices shows only after the next setElement.
QWidget *DesignerPropertyEditor::makeEditor(int row, const QString &name)
{
    const auto *entry = m_element->propertyList().find(name);
    const ReportPropertyInfo &info = entry->info;
    const QString objectName = QStringLiteral("property_") + name;
    // Captures the name by value, since the connected lambdas run long after this call has
    // returned.
    const auto emitEdit = [this, name](const QVariant &v) { emit propertyEdited(name, v); };

    if (info.type == ReportPropertyType::Bool) {
        auto *box = new QCheckBox(this);
        box->setObjectName(objectName);
        connect(box, &QCheckBox::toggled, this, [emitEdit](bool on) { emitEdit(on); });
        setCellWidget(row, 1, box);
        return box;
    }
    if (info.type == ReportPropertyType::Choice || m_choices.contains(name)) {
        auto *combo = new QComboBox(this);
        combo->setObjectName(objectName);
        // A text property with offered choices stays free text: its combo is editable and the list
        // only suggests. For a Choice property the list from the property info wins over
        // m_choices.
        const bool free = info.type != ReportPropertyType::Choice;
        combo->setEditable(free);
        combo->addItems(free ? m_choices.value(name) : info.choices);
        // activated comes only from the user's picks, unlike currentIndexChanged, so loading a
        // value does not count as an edit.
        connect(combo, &QComboBox::activated, this, [emitEdit, combo] { emitEdit(combo->currentText()); });
        if (free)
            connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [emitEdit, combo] {
                // Picks from the list are reported by activated; this path is for typed text only.
                if (combo->lineEdit()->isModified()) {
                    combo->lineEdit()->setModified(false);
                    emitEdit(combo->currentText());
                }
            });
        setCellWidget(row, 1, combo);
        return combo;
    }
    auto *edit = new QLineEdit(this);
    edit->setObjectName(objectName);
    edit->setFrame(false);
    connect(edit, &QLineEdit::editingFinished, this, [emitEdit, edit] {
        // editingFinished fires on Return and again when the focus leaves. Clearing the flag
        // before handing the text out keeps the second signal, or one raised while the slot runs,
        // from reporting the same edit twice.
        if (!edit->isModified())
            return;
        edit->setModified(false);
        emitEdit(edit->text());
    });
    const bool withButton = info.type == ReportPropertyType::Color || info.content;
    if (!withButton) {
        setCellWidget(row, 1, edit);
        return edit;
    }
    // The cell widget is a container here, yet the line edit is what gets returned, because
    // setEditorValue and commitPending recognise editors by casting them.
    auto *cell = new QWidget(this);
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit, 1);
    auto *button = new QToolButton(cell);
    button->setObjectName(objectName + QStringLiteral("_button"));
    button->setText(QStringLiteral("…"));
    layout->addWidget(button);
    if (info.type == ReportPropertyType::Color) {
        button->setToolTip(QStringLiteral("选择颜色"));
        // A cancelled dialog returns an invalid colour and changes nothing. The choice goes out as
        // a QColor, while a typed colour goes out as text, so the receiver has to take both. The
        // line edit shows the new colour only after refresh.
        connect(button, &QToolButton::clicked, this, [this, edit, emitEdit] {
            const QColor c =
                QColorDialog::getColor(QColor::fromString(edit->text()), this, QStringLiteral("选择颜色"),
                                       QColorDialog::ShowAlphaChannel);
            if (c.isValid())
                emitEdit(c);
        });
    } else {
        button->setToolTip(QStringLiteral("编辑多行文本"));
        // Starts from the element's stored value, not from the line edit. The ok flag tells Cancel
        // from a confirmed empty text, which is a real edit.
        connect(button, &QToolButton::clicked, this, [this, name, emitEdit] {
            bool ok = false;
            const QString text = QInputDialog::getMultiLineText(
                this, caption(name), caption(name),
                m_element ? m_element->property(name).toString() : QString(), &ok);
            if (ok)
                emitEdit(text);
        });
    }
    setCellWidget(row, 1, cell);
    return edit;
}

// Loads a value without reporting it as an edit. The widget is recognised by its class, so a new
// kind of editor in makeEditor needs a branch here as well.
void DesignerPropertyEditor::setEditorValue(QWidget *editor, const QVariant &value)
{
    // Without the block, setChecked would emit toggled and the loaded value would come back as an
    // edit.
    const QSignalBlocker block(editor);
    if (auto *box = qobject_cast<QCheckBox *>(editor)) {
        box->setChecked(value.toBool());
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const QString text = value.toString();
        // MatchFixedString ignores case, so a stored "a4" selects the item "A4".
        const int i = combo->findText(text, Qt::MatchFixedString);
        if (i >= 0)
            combo->setCurrentIndex(i);
        else if (combo->isEditable())
            combo->setEditText(text);
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        QString text;
        // Twelve significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3 instead of
        // 0.30000000000000004.
        if (value.typeId() == QMetaType::Double)
            text = QString::number(value.toDouble(), 'g', 12);
        else
            text = value.toString();
        // An equal text is left alone, which keeps the cursor where the user put it. After a
        // change the cursor goes to the start, so a long text shows its beginning.
        if (edit->text() != text) {
            edit->setText(text);
            edit->setCursorPosition(0);
        }
        // Needed also when the text was equal: typed text that matches the stored value is no
        // longer pending.
        edit->setModified(false);
    }
}

// Raises editingFinished on each line edit with unconfirmed text, so the edit takes the same path
// as pressing Return. Check boxes and fixed lists have nothing pending, as they report at once;
// for a fixed list lineEdit() is null. A slot on propertyEdited may call refresh during this loop
// but not setElement, which clears the map being walked.
void DesignerPropertyEditor::commitPending()
{
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
        QLineEdit *edit = qobject_cast<QLineEdit *>(it.value());
        if (!edit)
            if (auto *combo = qobject_cast<QComboBox *>(it.value()))
                edit = combo->lineEdit();
        if (edit && edit->isModified())
            emit edit->editingFinished();
    }
}

// Reloads the values into the existing editors. This overwrites text not yet confirmed, so
// commitPending has to come first where that text matters.
void DesignerPropertyEditor::refresh()
{
    if (!m_element)
        return;
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it)
        setEditorValue(it.value(), m_element->property(it.key()));
}
