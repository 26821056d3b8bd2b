#pragma once

#include "attachments/ThumbRecord.h"

#include <QImage>
#include <QListWidget>

// The gallery's thumbnail view: a grid of 256 × 256 cells, each with its picture fitted
// inside, the info text under it, the bottom text in red below that, a check box at its
// top-left corner at all times and a red frame of 3 pixels around the selected one. A cell
// whose picture could not be read shows a notice in its place. Each cell keeps its
// attachment's record. Space ticks the selected cell, Enter opens it like a double click.
class ThumbnailView : public QListWidget
{
    Q_OBJECT
public:
    static constexpr int kThumbEdge = 256;

    explicit ThumbnailView(QWidget *parent = nullptr);

    // The thumbnail of a file's bytes, at most kThumbEdge on each side; null when they hold
    // no picture that can be read. Decodes: called on a worker, never on the UI thread.
    static QImage thumbnailOf(const QByteArray &bytes);
    // A cell with the picture, or with the notice in its place when the picture is null;
    // false (and nothing added) for a null picture without a notice.
    bool appendThumbnail(const QImage &picture, const QString &notice = {});
    // The notice shown in place of the picture; empty when the cell has its picture.
    QString notice(int index) const;
    int thumbnailCount() const { return count(); }
    void setThumbTexts(int index, const QString &infoText, const QString &bottomText);
    void setThumbRecord(int index, const ThumbRecord &record);
    ThumbRecord thumbRecord(int index) const;
    QString infoText(int index) const;
    QString bottomText(int index) const;

    bool isChecked(int index) const;
    void setChecked(int index, bool checked);
    void setAllChecked(bool checked);
    // Ticked cells, in view order.
    QList<int> checkedIndexes() const;

    int selectedIndex() const; // -1 when none
    void selectThumbnail(int index);
    void setBottomTextColour(const QColor &colour) { m_bottomColour = colour; }
    QColor bottomTextColour() const { return m_bottomColour; }

    // Item data roles
    static constexpr int kRecordRole = Qt::UserRole + 1;
    static constexpr int kBottomTextRole = Qt::UserRole + 2;
    static constexpr int kPictureRole = Qt::UserRole + 3;
    static constexpr int kNoticeRole = Qt::UserRole + 4;

    // The rectangle of a cell's check box, relative to the cell.
    static QRect checkBoxRect(const QRect &cell);

signals:
    // A double click or Enter on a cell.
    void thumbnailActivated(int index);
    void thumbnailSelected(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QColor m_bottomColour = Qt::red;
};
