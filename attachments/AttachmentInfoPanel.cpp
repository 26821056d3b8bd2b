/*
 * Shows the current row of an attachment table as labels and values in a read-only text box.
 * fill() writes the whole text in the value colour first, then looks up each label and recolours
 * it, so it can be called again for another row.
 */
#include "attachments/AttachmentInfoPanel.h"

#include "platform/data/MemTable.h"

#include <QTextCursor>
#include <QTextDocument>

AttachmentInfoPanel::AttachmentInfoPanel(QWidget *parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("RichEdit1"));
    setReadOnly(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QTextEdit::WidgetWidth);
    QPalette p = palette();
    p.setColor(QPalette::Text, valueColour());
    setPalette(p);
}

void AttachmentInfoPanel::fill(const MemTable *table, const QString &nameLabel)
{
    // A missing, inactive or empty table gives empty texts, so the labels still appear, with blank
    // values.
    const auto field = [table](const char *name) {
        return table && table->isActive() && !table->isEmpty()
                   ? table->fieldValue(QLatin1String(name)).toString()
                   : QString();
    };
    const QStringList labels = {QStringLiteral("编号："), QStringLiteral("名称："), nameLabel,
                                QStringLiteral("备注："), QStringLiteral("文件大小：")};
    const QStringList lines = {
        labels[0], field("by_refercode"), QString(), labels[1], field("by_refername"), QString(),
        labels[2], field("username"),     QString(), labels[3], field("remark"),       QString(),
        labels[4], field("filesize")};

    // Repainting waits until the labels have their colour, so they are not seen in red first.
    setUpdatesEnabled(false);
    clear();
    QTextCharFormat red;
    red.setForeground(valueColour());
    QTextCursor cursor(document());
    cursor.setCharFormat(red);
    cursor.insertText(lines.join(u'\n'), red);
    QTextCharFormat label;
    label.setForeground(palette().color(QPalette::WindowText));
    for (const QString &line : lines) {
        if (!labels.contains(line))
            continue;
        const QTextCursor found =
            document()->find(line, 0, QTextDocument::FindCaseSensitively | QTextDocument::FindWholeWords);
        if (!found.isNull()) {
            // The found cursor is const, so a copy carries its selection; merging changes the
            // foreground and keeps the other formatting.
            QTextCursor c(found);
            c.mergeCharFormat(label);
        }
    }
    setUpdatesEnabled(true);
    setFocus();
    moveCursor(QTextCursor::Start);
}
