#pragma once

#include <QString>

class QWidget;

// The failure text of a batch command over selected rows: one line per failed row, in
// the order the rows were processed, each ended by CR LF.
class FailedRecords
{
public:
    // "序号" + the row's position in the view (from 1) + "：" + the reason.
    void addRow(int rowNumber, const QString &reason);
    // A line of another form ("操作失败：" + error + "！", the batch updates' "序号：" lines).
    void addLine(const QString &line);

    bool isEmpty() const { return m_text.isEmpty(); }
    const QString &text() const { return m_text; }

    // The failed-records dialog when a row failed; nothing when every row succeeded.
    void show(QWidget *owner) const;

private:
    QString m_text;
};
