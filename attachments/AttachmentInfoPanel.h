#pragma once

#include <QString>
#include <QTextEdit>

class MemTable;

// The information panel of the attachment viewers: read-only, red text, a vertical
// scroll bar. fill() lists code, name, file name, remark and size of the table's current
// row, each label drawn in the window-text colour and each value in red.
class AttachmentInfoPanel : public QTextEdit
{
    Q_OBJECT
public:
    explicit AttachmentInfoPanel(QWidget *parent = nullptr);

    // `nameLabel` is "图片名称：" in the picture viewer, "文件名称：" in the others.
    void fill(const MemTable *table, const QString &nameLabel);

    static QColor valueColour() { return Qt::red; }
};
